// The engine JSON facility: the writer's forms and failures, the values'
// dictionary operations, the reflection strategy and its caches, and the
// reader's lenient grammar. Outputs are read back by our reader, RapidJSON
// and Python's json module.

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "engine-api/EngineJson.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptCorlibValues.h"
#include "platform/scriptruntime/ScriptText.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using ZazavEngine::EngineJson;
using ZazavEngine::JsonArray;
using ZazavEngine::JsonObject;
using ZazavEngine::ReflectionJsonStrategy;

namespace TestJson
{
// Blue is 5 while its position is 1, so a written "5" shows that the strategy uses the constant's
// value, not its place in the list.
enum class Colour : int32_t
{
    Red = 1,
    Blue = 5,
};

// Each member stands for one rule of the reflection strategy. What counts is the flags given in
// Register, not the C++ access, since every member here is public in C++.
class Plain : public script::Object
{
public:
    int32_t a = 1;
    script::String* b = nullptr;
    // Registered as private, so a test can point it at its own object without the writer following
    // it.
    script::Object* self = nullptr;
    // Static state is expected in neither the getter nor the setter list.
    static inline int32_t s_Static = 3;
    int32_t hidden = 9;
    const int32_t ro = 4;  // initialised only
    int32_t get_c() { return 7; }
    // The property's getter is registered as public and its setter as private, so it must be
    // written out but must not appear among the setters.
    int32_t get_onlyGetter() { return 8; }
    void set_onlyGetter(int32_t) {}
};

// Counts how often it reflects over a type.
class CountingStrategy : public ReflectionJsonStrategy
{
public:
    // Shared by all instances, so a test has to reset it before it counts.
    static inline std::atomic<int> reflections{0};
    // Hands the work on to the base class, so the output stays the same and only the number of
    // factory runs is observed.
    Getters GetterValueFactory(script::Class* type) override
    {
        ++reflections;
        return ReflectionJsonStrategy::GetterValueFactory(type);
    }
};

// A sequence over a list and its enumerator, which counts its disposals.
class SequenceEnumerator : public script::Object
{
public:
    // Static, so it adds up over every enumerator until a test resets it. This is how tests see
    // enumerators that the writer creates and drops internally.
    static inline int disposed = 0;
    script::List<script::Object*>* items = nullptr;
    // Starts before the first item, so get_Current is valid only after MoveNext has returned true.
    int32_t at = -1;
    // Steps first and compares afterwards: with two items the calls give true at 0, true at 1 and
    // false at 2.
    bool MoveNext() { return ++at < items->get_Count(); }
    script::Object* get_Current() { return items->get_Item(at); }
    void Reset() { at = -1; }
    void Dispose() { ++disposed; }
};
// Each GetEnumerator call returns a new enumerator at the start, so one sequence can be walked
// several times. The enumerator uses the same list, not a copy, and sees later changes to it.
class Sequence : public script::Object
{
public:
    script::List<script::Object*>* items = nullptr;
    script::Object* GetEnumerator()
    {
        auto* e = script::New<SequenceEnumerator>();
        e->items = items;
        return e;
    }
};

// A managed text-keyed dictionary of no class the writer knows: it only
// declares the generic interface (N: 0 text to object, 1 text to text).
template <int N> class TextMap : public script::Object
{
public:
    // Keys and values are separate sequences that nothing keeps at the same length; a test uses
    // this to give one value too many.
    Sequence* keys = nullptr;
    Sequence* values = nullptr;
    script::Object* get_Keys() { return keys; }
    script::Object* get_Values() { return values; }
    // Counts the keys only, so surplus values do not show here.
    int32_t get_Count() { return keys->items->get_Count(); }
};

// Adds nothing to Uri. Only its class identity differs, which tests that the writer accepts
// derived classes and not just Uri itself.
class LinkUri : public script::Uri
{
};

// The closed generic interface built from text and valueClass is what marks the class as a
// text-keyed dictionary. valueClass has to agree with N: object for 0, text for 1.
template <int N> void RegisterTextMap(script::ImageBuilder& b, const char* name, script::Class* valueClass)
{
    using M = TextMap<N>;
    b.Class<M>("TestJson", name)
        .Implements(script::ClassGetGenericDictionaryInterface(script::detail::CorlibPrimitive(script::kTypeString),
                                                               valueClass))
        .Field("keys", &M::keys)
        .Field("values", &M::values)
        .Property("Keys", &M::get_Keys)
        .Property("Values", &M::get_Values)
        .Property("Count", &M::get_Count);
}

// Runs as the registrar of TestJson.dll, which the fixture's SetUp adds. The flags set here decide
// what the strategy may read and write.
void Register(script::ImageBuilder& b)
{
    // The engine's image is opened first, because CountingStrategy below names the engine's
    // ReflectionJsonStrategy as its parent.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Enum<Colour>("TestJson", "Colour").Constant("Red", 1).Constant("Blue", 5);
    // The builder is kept in a variable because the class is needed again below to add a property
    // by hand.
    script::ClassBuilder plain = b.Class<Plain>("TestJson", "Plain")
                                     .Field("a", &Plain::a)
                                     .Field("b", &Plain::b)
                                     .Field("self", &Plain::self, script::kFieldPrivate)
                                     .Static("s_Static", &Plain::s_Static)
                                     .Field("hidden", &Plain::hidden, script::kFieldPrivate)
                                     .Field("ro", &Plain::ro, script::kFieldPublic | script::kFieldInitOnly)
                                     .Property("c", &Plain::get_c)
                                     .Method("get_onlyGetter", &Plain::get_onlyGetter,
                                             script::kMethodPublic | script::kMethodSpecialName)
                                     .Method("set_onlyGetter", &Plain::set_onlyGetter,
                                             script::kMethodPrivate | script::kMethodSpecialName);
    script::Class* k = plain.Get();
    // The property is put together from two methods that are already registered, because its
    // accessors carry different access flags. The lookup goes by name and parameter count, 0 for
    // the getter and 1 for the setter, so both methods must be registered before this line.
    script::detail::AddProperty(k, "onlyGetter", script::ClassGetMethodFromName(k, "get_onlyGetter", 0),
                                script::ClassGetMethodFromName(k, "set_onlyGetter", 1));
    b.Class<CountingStrategy>("TestJson", "CountingStrategy").Parent<ReflectionJsonStrategy>();
    // IDisposable is declared beside IEnumerator so that a walker can find Dispose; the disposal
    // counts in the dictionary test depend on it.
    b.Class<SequenceEnumerator>("TestJson", "SequenceEnumerator")
        .Implements(script::detail::CorlibClass("System.Collections", "IEnumerator"))
        .Implements(script::detail::CorlibClass("System", "IDisposable"))
        .Field("items", &SequenceEnumerator::items)
        .Field("at", &SequenceEnumerator::at)
        .VirtualMethod("MoveNext", &SequenceEnumerator::MoveNext)
        .Property("Current", &SequenceEnumerator::get_Current)
        .VirtualMethod("Reset", &SequenceEnumerator::Reset)
        .VirtualMethod("Dispose", &SequenceEnumerator::Dispose);
    b.Class<Sequence>("TestJson", "Sequence")
        .Implements(script::detail::CorlibClass("System.Collections", "IEnumerable"))
        .Field("items", &Sequence::items)
        .VirtualMethod("GetEnumerator", &Sequence::GetEnumerator);
    RegisterTextMap<0>(b, "TextToObject", script::detail::CorlibPrimitive(script::kTypeObject));
    RegisterTextMap<1>(b, "TextToText", script::detail::CorlibPrimitive(script::kTypeString));
    b.Class<LinkUri>("TestJson", "LinkUri").Parent<script::Uri>();
}
} // namespace TestJson

namespace
{
script::String* S(const char16_t* text)
{
    // The length runs up to the first zero unit, so a text with an embedded zero would be cut
    // there.
    return script::StringNewUTF16(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
}
std::u16string U(script::String* s)
{
    // Null becomes a visible marker, so a comparison can tell a null string from an empty one.
    return s != nullptr ? std::u16string(s->Chars(), static_cast<size_t>(s->Length())) : u"<null>";
}
template <class T> script::Object* Boxed(T v)
{
    // The boxed class follows from the C++ type T, which is why callers spell it out:
    // Boxed<uint8_t>(200) boxes a byte, while a plain 200 would box an int32_t.
    return script::Box(script::detail::ClassOfValue<T>(), &v);
}

// A value's shape with its kinds: 1L a 64-bit integer, 1.5D a double.
std::string Describe(script::Object* v)
{
    if (v == nullptr)
        return "null";
    // Classes are compared exactly. The integer and floating forms covered are the 64-bit ones, so
    // a boxed int32_t ends up as "?".
    script::Class* k = script::ObjectGetClass(v);
    if (k == script::detail::CorlibPrimitive(script::kTypeBoolean))
        return *static_cast<bool*>(script::Unbox(v)) ? "true" : "false";
    if (k == script::detail::CorlibPrimitive(script::kTypeI8))
        return std::to_string(*static_cast<int64_t*>(script::Unbox(v))) + "L";
    if (k == script::detail::CorlibPrimitive(script::kTypeR8))
    {
        char b[40];
        // %g keeps six significant digits, so 18446744073709551615 read as a double shows as
        // 1.84467e+19D.
        std::snprintf(b, sizeof b, "%gD", *static_cast<double*>(script::Unbox(v)));
        return b;
    }
    if (k == script::detail::CorlibPrimitive(script::kTypeString))
        return "\"" + Utf8(static_cast<script::String*>(v)) + "\"";
    if (k == script::ClassOf<JsonArray>())
    {
        std::string out = "[";
        auto* a = static_cast<JsonArray*>(v);
        // Recurses into the elements with no depth limit of its own, so the value must not contain
        // itself.
        for (int32_t i = 0; i < a->get_Count(); ++i)
            out += (i ? "," : "") + Describe(a->get_Item(i));
        return out + "]";
    }
    if (k == script::ClassOf<JsonObject>())
    {
        std::string out = "{";
        bool first = true;
        // Members come in the dictionary's own order, and the expected texts in the reader tests
        // rely on it.
        for (auto pair : *static_cast<JsonObject*>(v)->m_Members)
        {
            out += (first ? "" : ",") + Utf8(pair.key) + ":" + Describe(pair.value);
            first = false;
        }
        return out + "}";
    }
    return "?";
}

class EngineJsonTest : public EngineApiTest
{
protected:
    // Runs before every test, but the static flag lets the registrar be added only once per
    // process. It is added before the base SetUp runs, and the assembly is opened after that.
    void SetUp() override
    {
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("TestJson.dll", &TestJson::Register);
        added = true;
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestJson.dll"), nullptr);
    }
    // A failed read is marked with "fail:" followed by whatever value the reader left behind, so
    // the tests also pin the result of a failure: "-" gives "fail:0L", not "fail:null".
    static std::string Parsed(const char16_t* text, bool* ok = nullptr)
    {
        script::Object* v = nullptr;
        bool success = EngineJson::TryParse(S(text), v);
        if (ok != nullptr)
            *ok = success;
        return (success ? "" : "fail:") + Describe(v);
    }
    static std::string Written(script::Object* v) { return Utf8(EngineJson::Serialize(v)); }
};

// ---------------------------------------------------------------------------
// Writer

TEST_F(EngineJsonTest, StringsEscapeQuotesBackslashesAndNamedControlsOnly)
{
    // Tab has a named escape and becomes \t. The 0x01 unit has none and goes out raw, as do the
    // slash and the accented letter.
    EXPECT_EQ(U(EngineJson::Serialize(S(u"q\"b\\t\tc\x01/\u00e9"))), u"\"q\\\"b\\\\t\\tc\x01/\u00e9\"");
    EXPECT_EQ(Written(S(u"\b\f\n\r")), "\"\\b\\f\\n\\r\"");
}

TEST_F(EngineJsonTest, ContainersNumbersAndLiterals)
{
    auto* list = script::List<script::Object*>::New();
    EXPECT_EQ(Written(list), "[]");
    EXPECT_EQ(Written(JsonObject::New()), "{}");
    list->Add(Boxed(true));
    list->Add(nullptr);
    list->Add(Boxed(false));
    EXPECT_EQ(Written(list), "[true,null,false]");

    struct Case
    {
        script::Object* value;
        const char* text;
    };
    // The unsigned cases lie above the signed range of their width, so treating them as signed
    // would change the digits. A float is written with seven significant digits and a capital E,
    // so 123456789 becomes 1.234568E+08; a double uses a small e.
    const Case cases[] = {
        {Boxed<int64_t>(-5), "-5"},
        {Boxed<uint64_t>(18446744073709551615ull), "18446744073709551615"},
        {Boxed<int32_t>(-2147483647 - 1), "-2147483648"},
        {Boxed<uint32_t>(4000000000u), "4000000000"},
        {Boxed<float>(0.5f), "0.5"},
        {Boxed<float>(123456789.0f), "1.234568E+08"},
        {Boxed<double>(0.1), "0.1"},
        {Boxed<double>(-1e300), "-1e+300"},
        {Boxed<int16_t>(-7), "-7"},
        {Boxed<uint8_t>(200), "200"},
        {Boxed<char16_t>(u'x'), nullptr},  // a char is no number: it goes to the strategy
    };
    for (const Case& c : cases)
    {
        if (c.text != nullptr)
        {
            EXPECT_EQ(Written(c.value), c.text);
        }
    }
    auto* map = JsonObject::New();
    map->Add(S(u"k"), S(u"v"));
    map->Add(S(u"n"), nullptr);
    // A dictionary from text to text is written as an object, like JsonObject. The strategy test
    // below shows that one with int32_t values is written differently.
    auto* texts = script::Dictionary<script::String*, script::String*>::New();
    texts->Add(S(u"x"), S(u"y"));
    EXPECT_EQ(Written(map), "{\"k\":\"v\",\"n\":null}");
    EXPECT_EQ(Written(texts), "{\"x\":\"y\"}");
}

TEST_F(EngineJsonTest, ValuesWithoutAJsonNumberFailTheWholeWrite)
{
    auto* list = script::List<script::Object*>::New();
    // A good element comes first, so the null result shows that text already produced is dropped
    // and no partial output is returned.
    list->Add(Boxed<int32_t>(1));
    list->Add(Boxed(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(EngineJson::Serialize(list), nullptr);
    EXPECT_EQ(EngineJson::Serialize(Boxed(std::numeric_limits<float>::infinity())), nullptr);
    auto* array = JsonArray::New();
    array->Add(Boxed(-std::numeric_limits<double>::infinity()));
    // The two ToString methods report failure differently: JsonArray gives an empty string,
    // JsonObject gives null.
    EXPECT_EQ(U(array->ToString()), u"");
    auto* object = JsonObject::New();
    object->Add(S(u"x"), array);
    EXPECT_EQ(object->ToString(), nullptr);
}

TEST_F(EngineJsonTest, CyclicAndTooDeepValuesFail)
{
    auto* p = script::New<TestJson::Plain>();
    p->self = p;  // private: not written, so no cycle
    EXPECT_NE(EngineJson::Serialize(p), nullptr);
    auto* outer = JsonArray::New();
    // The array is its own element, so writing it can only end by failing.
    outer->Add(outer);
    EXPECT_EQ(EngineJson::Serialize(outer), nullptr);

    auto* deep = JsonArray::New();
    JsonArray* last = deep;
    // The outermost array counts as level one, so the loop starts at 1 and builds exactly
    // kMaxJsonDepth levels. With a limit of 3 it would run twice and give [[[]]]. That depth is
    // still written; the one array added afterwards makes the write fail.
    for (int i = 1; i < ZazavEngine::kMaxJsonDepth; ++i)
    {
        auto* next = JsonArray::New();
        last->Add(next);
        last = next;
    }
    EXPECT_NE(EngineJson::Serialize(deep), nullptr);
    last->Add(JsonArray::New());
    EXPECT_EQ(EngineJson::Serialize(deep), nullptr);
}

TEST_F(EngineJsonTest, JsonObjectPairOperations)
{
    auto* o = JsonObject::New();
    script::Object* one = Boxed<int32_t>(1);
    o->Add(S(u"a"), one);
    o->Add(S(u"b"), Boxed<int32_t>(2));
    EXPECT_TRUE(o->ContainsPair({S(u"a"), one}));
    EXPECT_FALSE(o->ContainsPair({S(u"a"), Boxed<int32_t>(1)}));  // equal, but another object
    // The stored value is 2 and the pair passed in holds null, yet the removal succeeds:
    // RemovePair goes by the key alone, whereas ContainsPair also compares the value by identity.
    EXPECT_TRUE(o->RemovePair({S(u"b"), nullptr}));
    o->Add(S(u"b"), Boxed<int32_t>(2));
    o->Add(S(u"c"), Boxed<int32_t>(3));

    // Three members copied from index 1 need slots 1 to 3, but the array ends at 2. The copy
    // writes a and b and throws at c, so the slots filled before the exception keep their pairs.
    auto slots = script::ArrayOf<JsonObject::Pair>::New(3);
    try
    {
        o->CopyTo(slots, 1);
        ADD_FAILURE() << "no exception";
    }
    catch (const script::ManagedException& e)
    {
        EXPECT_STREQ(script::ClassGetName(script::ObjectGetClass(e.object)), "IndexOutOfRangeException");
    }
    EXPECT_EQ(slots[0].key, nullptr);
    EXPECT_EQ(Utf8(slots[1].key), "a");
    EXPECT_EQ(Utf8(slots[2].key), "b");
    // Add refuses a key that is already present and get_Item refuses a missing one; neither
    // overwrites or returns null.
    EXPECT_THROW(o->Add(S(u"a"), nullptr), script::ManagedException);
    EXPECT_THROW(o->get_Item(S(u"zz")), script::ManagedException);
    EXPECT_FALSE(o->get_IsReadOnly());
}

// ---------------------------------------------------------------------------
// Strategy

TEST_F(EngineJsonTest, TheStrategyWritesEnumsDatesAndPlainObjects)
{
    EXPECT_EQ(Written(Boxed(TestJson::Colour::Blue)), "5");
    // The 250 milliseconds are written as .25, without the trailing zero, and the Utc kind gives
    // the Z.
    script::DateTime d = script::DateTime::FromParts(2024, 1, 2, 3, 4, 5, 250, script::DateTimeKind::Utc);
    EXPECT_EQ(Written(script::Box(script::ClassOf<script::DateTime>(), &d)), "\"2024-01-02T03:04:05.25Z\"");

    auto* p = script::New<TestJson::Plain>();
    p->b = S(u"bee");
    // Readable public properties first, then public instance fields.
    EXPECT_EQ(Written(p), "{\"c\":7,\"onlyGetter\":8,\"a\":1,\"b\":\"bee\",\"ro\":4}");

    // With int32_t values this is neither a text-to-object nor a text-to-text dictionary, so it is
    // written as a sequence of pair objects with Key and Value properties.
    auto* counts = script::Dictionary<script::String*, int32_t>::New();
    counts->Add(S(u"k"), 3);
    EXPECT_EQ(Written(counts), "[{\"Key\":\"k\",\"Value\":3}]");
}

TEST_F(EngineJsonTest, KnownClassLibraryTypesBecomeTextOrNumbers)
{
    // A date with an offset is written as its universal time.
    script::DateTimeOffset east = script::DateTimeOffset::FromDateTime(script::DateTime::FromParts(2024, 1, 2, 3, 4, 5),
                                                                       script::TimeSpan::FromMinutes(120));
    EXPECT_EQ(Written(script::Box(script::ClassOf<script::DateTimeOffset>(), &east)), "\"2024-01-02T01:04:05Z\"");
    script::Guid g = script::Guid::Parse(S(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(Written(script::Box(script::ClassOf<script::Guid>(), &g)), "\"6f9619ff-8b86-d011-b42d-00c04fc964ff\"");
    // A Uri writes its absolute text, where the quote is already escaped.
    EXPECT_EQ(Written(script::Uri::New(S(u"https://example.org/a?b=\"c\""))), "\"https://example.org/a?b=%22c%22\"");
    auto* link = script::New<TestJson::LinkUri>();
    link->Construct(S(u"zazav://x"));
    EXPECT_EQ(Written(link), "\"zazav://x\"");  // a class derived from Uri too

    struct Case
    {
        script::Decimal value;
        const char* text;
    };
    // The arguments are the low, middle and high 32 bits, the sign and the scale. 150 with scale 2
    // and a minus sign is -1.50, its trailing zero kept; three times -1 sets all 96 bits, the
    // largest decimal.
    const Case decimals[] = {
        {script::Decimal::FromParts(150, 0, 0, true, 2), "-1.50"},
        {script::Decimal::FromParts(-1, -1, -1, false, 0), "79228162514264337593543950335"},
        {script::Decimal::FromParts(1, 0, 0, false, 28), "0.0000000000000000000000000001"},
    };
    for (const Case& c : decimals)
    {
        std::string text = Written(script::Box(script::ClassOf<script::Decimal>(), &c.value));
        EXPECT_EQ(text, c.text);
        script::Object* back = nullptr;
        ASSERT_TRUE(EngineJson::TryParse(script::StringNew(text.c_str()), back)) << text;
        EXPECT_NE(back, nullptr);
    }
}

TEST_F(EngineJsonTest, TextKeyedDictionariesOfAnyClassWalkKeysAndValuesInStep)
{
    auto sequence = [](std::initializer_list<script::Object*> items) {
        auto* s = script::New<TestJson::Sequence>();
        s->items = script::List<script::Object*>::New();
        for (script::Object* o : items)
            s->items->Add(o);
        return s;
    };
    // The count is cumulative from here on. Each write walks one key and one value enumerator, so
    // three writes give 2, 4 and 6.
    TestJson::SequenceEnumerator::disposed = 0;
    auto* map = script::New<TestJson::TextMap<0>>();
    map->keys = sequence({S(u"x"), S(u"y")});
    map->values = sequence({Boxed<int32_t>(1), S(u"two"), Boxed(true)});  // one more value than keys
    // The walk ends with the keys, so the third value is never written.
    EXPECT_EQ(Written(map), "{\"x\":1,\"y\":\"two\"}");
    EXPECT_EQ(TestJson::SequenceEnumerator::disposed, 2);

    auto* texts = script::New<TestJson::TextMap<1>>();
    texts->keys = sequence({S(u"k")});
    texts->values = sequence({S(u"v")});
    EXPECT_EQ(Written(texts), "{\"k\":\"v\"}");

    // A value that cannot be written fails the write; both enumerators are released.
    map->values = sequence({Boxed(std::numeric_limits<double>::quiet_NaN())});
    EXPECT_EQ(EngineJson::Serialize(map), nullptr);
    EXPECT_EQ(TestJson::SequenceEnumerator::disposed, 6);
}

TEST_F(EngineJsonTest, GetterAndSetterCachesHoldWhatCanBeReadAndWritten)
{
    ReflectionJsonStrategy* s = EngineJson::GetReflectionStrategy();
    script::Class* k = script::ClassOf<TestJson::Plain>();
    std::vector<std::string> getters, setters;
    // Get fills the cache on a miss, so this works whether or not an earlier test has already
    // written a Plain.
    for (auto& g : s->m_GetCache.Get(k))
        getters.push_back(g.name);
    for (auto& g : s->m_SetCache.Get(k))
        setters.push_back(g.name);
    EXPECT_EQ(getters, (std::vector<std::string>{"c", "onlyGetter", "a", "b", "ro"}));
    // c has no setter, the setter of onlyGetter is private and ro can only be set at
    // initialisation, which leaves a and b.
    EXPECT_EQ(setters, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->m_ConstructorCache.Get(k).constructor, script::ClassGetMethodFromName(k, ".ctor", 0));
    EXPECT_EQ(EngineJson::GetCurrentStrategy(), static_cast<ZazavEngine::IJsonStrategy*>(s));
}

TEST_F(EngineJsonTest, ReflectionRunsOncePerType)
{
    // A new strategy starts with empty caches, so the count does not depend on other tests.
    auto* s = script::New<TestJson::CountingStrategy>();
    TestJson::CountingStrategy::reflections = 0;
    // Three different objects of one type are written. Their b is null and their other written
    // members are numbers, so Plain is the only type that needs reflection.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(EngineJson::Serialize(script::New<TestJson::Plain>(), s), nullptr);
    EXPECT_EQ(TestJson::CountingStrategy::reflections.load(), 1);
}

TEST_F(EngineJsonTest, TwoThreadsMissingAtOnceKeepTheFirstStoredValue)
{
    struct Owner
    {
        // entered counts the factory runs. next gives each run its own value, 100 or 101, so equal
        // results in both threads prove that one of the two was discarded.
        std::atomic<int> entered{0};
        std::atomic<int> next{100};
    } owner;
    auto factory = [](void* o, int) {
        auto* self = static_cast<Owner*>(o);
        ++self->entered;
        // Holds each thread inside the factory until the other has entered too, which forces both
        // to miss at once. The five-second limit turns a map that calls its factory under the lock
        // into a failed check instead of a hang.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (self->entered.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return self->next++;
    };
    ZazavEngine::LockedLazyMap<int, int> map(factory, &owner);
    int first = 0, second = 0;
    std::thread a([&] { first = map.Get(1); });
    std::thread b([&] { second = map.Get(1); });
    a.join();
    b.join();
    // Both threads ran the factory, so the map does not hold its lock during the call; the checks
    // below show that it still keeps a single entry, the value both threads received.
    EXPECT_EQ(owner.entered.load(), 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(map.Get(1), first);
    EXPECT_EQ(map.Count(), 1u);
}

// ---------------------------------------------------------------------------
// Reader

TEST_F(EngineJsonTest, ReaderGrammar)
{
    struct Case
    {
        const char16_t* text;
        const char* read;
    };
    // Commas are skipped wherever they stand between elements, and a repeated name keeps its last
    // value. A literal needs only its own letters, so "nulls" reads as null, and text after the
    // first complete value is ignored. An unknown escape such as \q adds nothing to the string.
    const Case cases[] = {
        {u" true ", "true"},
        {u"false", "false"},
        {u"nul", "fail:null"},
        {u"nulls", "null"},
        {u"[1 2]", "[1L,2L]"},
        {u"[,1,,2,]", "[1L,2L]"},
        {u"{\"a\":1,\"a\":2}", "{a:2L}"},
        {u"{\"a\":1 \"b\":[]}", "{a:1L,b:[]}"},
        {u"{1k\":1}", "{k:1L}"},        // the name's first unit is not checked
        {u"{1\"k\":1}", "fail:null"},    // an empty name, then no colon
        {u"{xk\":1}", "fail:null"},     // but it must start a token
        {u"\"\\u0041\\/\\q\"", "\"A/\""},
        {u"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {u"\"\\ud83d\"", "fail:\"\""},
        {u"\"\\u00zz\"", "fail:\"\""},
        {u"\"\\u00\"", "fail:null"},
        {u"\"open", "fail:null"},
        {u"[1,2", "fail:null"},
        {u"{\"a\" 1}", "fail:null"},
        {u"-", "fail:0L"},
        {u"[1]x", "[1L]"},
        {u"1.5", "1.5D"},
        {u"-2e3", "-2000D"},
        {u"1E-2", "0.01D"},
        {u"9223372036854775807", "9223372036854775807L"},
        {u"18446744073709551615", "1.84467e+19D"},  // beyond 64 bits: a double
        {u"+1", "fail:null"},
        {u"", "fail:null"},
        {u"}", "fail:null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.text), c.read) << Utf8(S(c.text));

    // Starts non-null to show that TryParse overwrites it. A null text succeeds and gives null,
    // whereas the empty text in the table above fails.
    script::Object* v = S(u"x");
    EXPECT_TRUE(EngineJson::TryParse(static_cast<script::String*>(nullptr), v));
    EXPECT_EQ(v, nullptr);
    // Parse throws where TryParse would return false.
    EXPECT_THROW(EngineJson::Parse(S(u"[")), script::ManagedException);
    // A lone low surrogate leaves the reader as the class library's error.
    EXPECT_THROW(Parsed(u"\"\\udc00\""), script::ManagedException);
}

TEST_F(EngineJsonTest, StringsLongerThanTheBuilderAndTheirNeighboursReadWhole)
{
    // Two of the 3000 units become the escape \n, so the string read back has 2999 units: 1500,
    // the newline, then 1498. The neighbours "b" and "" check that nothing of the long string
    // carries over into them.
    std::u16string longText(3000, u'a');
    longText[1500] = u'\\';
    longText[1501] = u'n';
    std::u16string text = u"[\"" + longText + u"\",\"b\",\"\"]";
    script::Object* v = nullptr;
    ASSERT_TRUE(EngineJson::TryParse(S(text.c_str()), v));
    auto* array = static_cast<JsonArray*>(v);
    ASSERT_EQ(array->get_Count(), 3);
    std::u16string expected = longText.substr(0, 1500) + u"\n" + longText.substr(1502);
    EXPECT_EQ(U(static_cast<script::String*>(array->get_Item(0))), expected);
    EXPECT_EQ(U(static_cast<script::String*>(array->get_Item(1))), u"b");
    EXPECT_EQ(U(static_cast<script::String*>(array->get_Item(2))), u"");
}

TEST_F(EngineJsonTest, DeepTextStopsAtTheDepthLimit)
{
    // nested(2) gives [[]], so depth is the number of arrays open at once. The reader accepts
    // exactly kMaxJsonDepth of them, the same limit as the writer.
    auto nested = [](int depth) {
        std::u16string t(static_cast<size_t>(depth), u'[');
        t += std::u16string(static_cast<size_t>(depth), u']');
        return t;
    };
    bool ok = false;
    Parsed(nested(ZazavEngine::kMaxJsonDepth).c_str(), &ok);
    EXPECT_TRUE(ok);
    Parsed(nested(ZazavEngine::kMaxJsonDepth + 1).c_str(), &ok);
    EXPECT_FALSE(ok);
    Parsed(nested(100000).c_str(), &ok);  // no stack overflow
    EXPECT_FALSE(ok);
}

// Every output reads back here, in RapidJSON and in Python's json.
TEST_F(EngineJsonTest, OutputsReadBackHereAndInPeers)
{
    auto* o = JsonObject::New();
    o->Add(S(u"text"), S(u"q\"\\/\t\n\u00e9\U0001F600"));
    o->Add(S(u"numbers"), JsonArray::New());
    // The array is fetched back from the object and filled in place, so the numbers added below
    // become part of o.
    auto* numbers = static_cast<JsonArray*>(o->get_Item(S(u"numbers")));
    // -9007199254740993 is one beyond what a double holds exactly, so it survives only if it is
    // read and written as an integer.
    for (script::Object* n : {Boxed<int64_t>(-9007199254740993), Boxed<double>(0.1), Boxed<double>(1e-300),
                              Boxed<float>(3.25e-5f), Boxed<float>(123456789.0f), Boxed<uint64_t>(18446744073709551615ull),
                              Boxed<int8_t>(-128), Boxed<double>(2.0)})
        numbers->Add(n);
    o->Add(S(u"flags"), JsonArray::New());
    o->Add(S(u"plain"), script::New<TestJson::Plain>());
    o->Add(S(u"none"), nullptr);
    script::Decimal price = script::Decimal::FromParts(150, 0, 0, true, 2);
    o->Add(S(u"price"), script::Box(script::ClassOf<script::Decimal>(), &price));
    script::Guid id = script::Guid::Parse(S(u"6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    o->Add(S(u"id"), script::Box(script::ClassOf<script::Guid>(), &id));
    script::String* text = EngineJson::Serialize(o);
    ASSERT_NE(text, nullptr);

    script::Object* back = nullptr;
    ASSERT_TRUE(EngineJson::TryParse(text, back)) << Utf8(text);
    std::string again = Utf8(EngineJson::Serialize(back));
    // Reading changes some values. The float was written as 1.234568E+08 and returns as the double
    // 123456800, and the largest uint64_t does not fit a signed 64-bit integer, so it returns as
    // the double 18446744073709551616.
    EXPECT_NE(again.find("\"numbers\":[-9007199254740993,0.1,1e-300,3.25e-05,123456800,18446744073709551616,-128,2]"),
              std::string::npos)
        << again;

    std::string utf8 = Utf8(text);
    rapidjson::Document doc;
    doc.Parse(utf8.c_str());
    ASSERT_FALSE(doc.HasParseError()) << utf8;
    EXPECT_DOUBLE_EQ(doc["numbers"][1].GetDouble(), 0.1);
    // RapidJSON reads the first output, not the rewritten one, so the largest uint64_t is still
    // exact here.
    EXPECT_EQ(doc["numbers"][5].GetUint64(), 18446744073709551615ull);
    EXPECT_DOUBLE_EQ(doc["price"].GetDouble(), -1.5);
    EXPECT_STREQ(doc["id"].GetString(), "6f9619ff-8b86-d011-b42d-00c04fc964ff");

    std::string path = testing::TempDir() + "/engine_json_peer.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(path, std::ios::binary) << utf8;
    // The script exits with 0 if the values match and 3 if not; a parse error ends Python with
    // another non-zero code. The test needs python3 on the path.
    std::string command = "python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                          "sys.exit(0 if d['numbers'][0]==-9007199254740993 and d['plain']['c']==7 and d['price']==-1.5 "
                          "and d['id']=='6f9619ff-8b86-d011-b42d-00c04fc964ff' else 3)\" " +
                          path;
    EXPECT_EQ(std::system(command.c_str()), 0) << utf8;
}
} // namespace
