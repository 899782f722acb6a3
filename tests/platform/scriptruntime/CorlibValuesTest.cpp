// Guid, Decimal, DateTimeOffset and Uri as the JSON facility relies on them
// (invariant text forms, conversions, argument errors), and the generic
// dictionary interface that Dictionary`2 instances declare.
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/scriptruntime/ScriptCorlibValues.h"
#include "platform/scriptruntime/ScriptText.h"
#include "platform/scriptruntime/ScriptDictionary.h"

using namespace script;
using fixture::ClassNameOf;
using fixture::MessageOf;
using fixture::Raised;
using fixture::RuntimeTest;
using fixture::Utf8;

namespace {

// Boxes the value and asks the runtime for its text. Tests compare this with a direct ToString
// call, because the boxed path finds the method through the object's class and could give a
// different result.
template <class T>
std::string Boxed(const T& value) {
    return Utf8(ObjectToString(Box(ClassOf<T>(), &value)));
}

TEST_F(RuntimeTest, DecimalTextKeepsItsScaleAndConvertsDoublesToFifteenDigits) {
    struct Case {
        Decimal value;
        const char* text;
    };
    // Three parts of -1 set all 96 bits, giving the largest magnitude; scale 28 then leaves one
    // digit before the point. Doubles are rounded to 15 significant digits, so 123456789012345678
    // ends in 346000. 1e-30 is too small for 28 decimals and becomes 0, and negative zero loses
    // its sign.
    const Case cases[] = {
        {Decimal::FromParts(150, 0, 0, false, 2), "1.50"},
        {Decimal::FromParts(1, 0, 0, true, 3), "-0.001"},
        {Decimal::FromParts(-1, -1, -1, false, 0), "79228162514264337593543950335"},
        {Decimal::FromParts(-1, -1, -1, true, 28), "-7.9228162514264337593543950335"},
        {Decimal::FromInt64(INT64_MIN), "-9223372036854775808"},
        {Decimal::FromDouble(0.1), "0.1"},
        {Decimal::FromDouble(1.0 / 3), "0.333333333333333"},
        {Decimal::FromDouble(-2.5e-3), "-0.0025"},
        {Decimal::FromDouble(123456789012345678.0), "123456789012346000"},
        {Decimal::FromDouble(1e-30), "0"},
        {Decimal::FromDouble(-0.0), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8(c.value.ToString()), c.text);
        EXPECT_EQ(Boxed(c.value), c.text);
    }
    // 1.0 and 1.00 differ in scale but are the same number, so they must be equal.
    EXPECT_TRUE(Decimal::FromParts(10, 0, 0, false, 1).Equals(Decimal::FromParts(100, 0, 0, false, 2)));
    // Equal values need equal hash codes to work as dictionary keys, so the hash cannot depend on
    // the stored scale.
    EXPECT_EQ(Decimal::FromParts(10, 0, 0, false, 1).GetHashCode(), Decimal::FromInt64(1).GetHashCode());
    EXPECT_FALSE(Decimal::FromInt64(1).Equals(Decimal::FromInt64(-1)));
    EXPECT_DOUBLE_EQ(Decimal::FromParts(150, 0, 0, true, 2).ToDouble(), -1.5);

    // NaN and infinity have no decimal form, and 8e28 is slightly above the maximum of about
    // 7.92e28.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 8e28}) {
        Object* e = Raised([&] { Decimal::FromDouble(bad); });
        EXPECT_EQ(ClassNameOf(e), "System.OverflowException") << bad;
    }
    // One more than 28, the largest scale allowed.
    Object* e = Raised([] { Decimal::FromParts(1, 0, 0, false, 29); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentOutOfRangeException");
}

// Upper or lower case, braces, parentheses and missing dashes all lead to the same value, which is
// written back in lower case with dashes. The test also reads single fields, so a wrong split of
// the digits is noticed even if the text happens to match.
TEST_F(RuntimeTest, GuidReadsItsFourFormsAndWritesTheDashedOne) {
    const char* expected = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    for (const char* text : {"6F9619FF-8B86-D011-B42D-00C04FC964FF", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}",
                             "(6f9619ff-8b86-d011-b42d-00c04fc964ff)", "6f9619ff8b86d011b42d00c04fc964ff"}) {
        Guid g = Guid::Parse(StringNew(text));
        EXPECT_EQ(Utf8(g.ToString()), expected) << text;
        EXPECT_EQ(Boxed(g), expected);
        // The first eight hex digits form a signed 32-bit field, and these exceed no signed limit;
        // the cast just matches the field's type. _k takes the last two digits.
        EXPECT_EQ(g._a, static_cast<int32_t>(0x6f9619ff));
        EXPECT_EQ(g._k, 0xff);
    }
    // Among these are a text one digit short, a plus sign where a dash belongs, and a non-hex
    // letter in a text of the right length.
    for (const char* bad : {"", "6f9619ff-8b86-d011-b42d-00c04fc964f", "6f9619ff+8b86-d011-b42d-00c04fc964ff",
                            "zf9619ff8b86d011b42d00c04fc964ff"}) {
        Object* e = Raised([&] { Guid::Parse(StringNew(bad)); });
        EXPECT_EQ(ClassNameOf(e), "System.FormatException") << bad;
        EXPECT_EQ(MessageOf(e), "Unrecognized Guid format.");
    }
    Guid a = Guid::NewGuid(), b = Guid::NewGuid();
    EXPECT_FALSE(a == b);
    std::string text = Utf8(a.ToString());
    // Fatal on failure, since the checks below index into the text.
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');  // version 4
    // Position 19 starts the fourth group, whose top two bits are fixed to binary 10 in a random
    // Guid. That leaves 8, 9, a or b as the digit.
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    EXPECT_TRUE(Guid::Parse(a.ToString()) == a);
}

// A DateTimeOffset pairs a universal time with an offset: the clock time is the universal time
// plus the offset. 03:04:05 at +02:00 is therefore 01:04:05 universal, and asking for the clock
// time gives 03:04:05 back.
TEST_F(RuntimeTest, DateTimeOffsetKeepsUniversalTimeAndWholeMinuteOffsets) {
    DateTime clock = DateTime::FromParts(2024, 1, 2, 3, 4, 5);
    DateTimeOffset east = DateTimeOffset::FromDateTime(clock, TimeSpan::FromMinutes(120));
    EXPECT_EQ(east.get_UtcDateTime().get_Kind(), DateTimeKind::Utc);
    EXPECT_EQ(east.get_UtcDateTime().get_Hour(), 1);
    EXPECT_EQ(east.get_DateTime().get_Ticks(), clock.get_Ticks());
    EXPECT_EQ(Utf8(east.ToString()), "01/02/2024 03:04:05 +02:00");
    EXPECT_EQ(Boxed(east.ToUniversalTime()), "01/02/2024 01:04:05 +00:00");
    // 19:34:05 plus five and a half hours is 01:04:05 on the next day, the same instant as east,
    // so the two are equal despite different dates, clocks and offsets.
    DateTimeOffset west = DateTimeOffset::FromDateTime(DateTime::FromParts(2024, 1, 1, 19, 34, 5), TimeSpan::FromMinutes(-330));
    EXPECT_EQ(Boxed(west), "01/01/2024 19:34:05 -05:30");
    EXPECT_TRUE(west.Equals(east));  // the same instant

    struct Bad {
        DateTime clock;
        TimeSpan offset;
        const char* exception;
    };
    // In order: an offset that is not a whole number of minutes, one beyond the 14-hour limit, a
    // clock already marked Utc with a nonzero offset, and a clock at the very start of the range
    // whose universal time would fall before it.
    const Bad bad[] = {
        {clock, TimeSpan::FromSeconds(30), "System.ArgumentException"},
        {clock, TimeSpan::FromHours(15), "System.ArgumentOutOfRangeException"},
        {DateTime::FromParts(2024, 1, 2, 0, 0, 0, 0, DateTimeKind::Utc), TimeSpan::FromHours(1), "System.ArgumentException"},
        {DateTime::FromParts(1, 1, 1), TimeSpan::FromHours(1), "System.ArgumentOutOfRangeException"},
    };
    for (const Bad& b : bad) {
        Object* e = Raised([&] { DateTimeOffset::FromDateTime(b.clock, b.offset); });
        EXPECT_EQ(ClassNameOf(e), b.exception) << b.offset._ticks;
    }
}

// The scheme and displayed text are normalised, while the original string stays exactly as given.
// A space is escaped as %20, but the question mark and hash keep their role as separators.
TEST_F(RuntimeTest, UriNeedsASchemeAndShowsItsAbsoluteText) {
    Uri* u = Uri::New(StringNew("HTTPS://example.org/a b?c=1#d"));
    EXPECT_EQ(Utf8(u->get_Scheme()), "https");
    // Scheme in lower case, characters outside the URI set escaped.
    EXPECT_EQ(Utf8(ObjectToString(u)), "https://example.org/a%20b?c=1#d");
    EXPECT_EQ(Utf8(u->get_OriginalString()), "HTTPS://example.org/a b?c=1#d");
    EXPECT_TRUE(u->Equals(Uri::New(StringNew("HTTPS://example.org/a b?c=1#d"))));
    EXPECT_EQ(Utf8(Uri::New(StringNew("mailto:a@b.c"))->get_Scheme()), "mailto");
    // These include texts without a scheme, a scheme that starts with a digit, and a line break
    // inside the address.
    for (const char* bad : {"/relative/path", "no scheme", "", "1http://x", "http://a\nb"}) {
        Object* e = Raised([&] { Uri::New(StringNew(bad)); });
        EXPECT_EQ(ClassNameOf(e), "System.UriFormatException") << bad;
        // Code that catches FormatException must also catch this one, so the base class is part of
        // the contract.
        EXPECT_TRUE(ClassIsSubclassOf(ObjectGetClass(e), ClassFromName(GetCorlib(), "System", "FormatException"), false));
    }
    // Null is reported as a missing argument and not as a badly formed address.
    EXPECT_EQ(ClassNameOf(Raised([] { Uri::New(nullptr); })), "System.ArgumentNullException");
}

// Checks that the interface class is built per pair of key and value types, that a dictionary
// implements the one matching its own arguments, and that calls through the interface reach the
// dictionary's methods.
TEST_F(RuntimeTest, DictionaryInstancesDeclareTheGenericDictionaryOfTheirArguments) {
    Class* text = detail::CorlibPrimitive(kTypeString);
    Class* object = detail::CorlibPrimitive(kTypeObject);
    Class* i4 = detail::CorlibPrimitive(kTypeI4);
    Class* textToObject = ClassGetGenericDictionaryInterface(text, object);
    ASSERT_NE(textToObject, nullptr);
    EXPECT_EQ(ClassGetGenericDictionaryInterface(text, object), textToObject);  // one class per argument pair
    EXPECT_TRUE(ClassIsInterface(textToObject));
    EXPECT_STREQ(ClassGetName(ClassGetGenericDefinition(textToObject)), "IDictionary`2");
    // Arguments are indexed from zero, so 1 is the value type.
    EXPECT_EQ(ClassGetGenericArgument(textToObject, 1), object);

    Class* map = Dictionary<String*, Object*>::ScriptInflatedClass();
    Class* counts = Dictionary<String*, int32_t>::ScriptInflatedClass();
    EXPECT_TRUE(ClassImplements(map, textToObject));
    // Sharing the key type is not enough: a dictionary with int values must not pass for one with
    // object values.
    EXPECT_FALSE(ClassImplements(counts, textToObject));
    EXPECT_TRUE(ClassImplements(counts, ClassGetGenericDictionaryInterface(text, i4)));

    // The interface's members dispatch to the dictionary's own.
    auto* d = Dictionary<String*, int32_t>::New();
    d->Add(StringNew("k"), 1);
    Method* keys = ClassGetMethodFromName(textToObject, "get_Keys", 0);
    ASSERT_NE(keys, nullptr);
    // Resolves the interface method against the class of d. The result must be the very method
    // that a lookup on the dictionary class finds, so the pointers are compared.
    Method* own = ObjectGetVirtualMethod(d, ClassGetMethodFromName(ClassGetGenericDictionaryInterface(text, i4), "get_Keys", 0));
    EXPECT_EQ(own, ClassGetMethodFromName(counts, "get_Keys", 0));
}

}  // namespace
