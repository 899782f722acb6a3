/*
 * Pins down how typed reads from parsed JSON treat each kind of stored value, and how the JSON
 * object keeps its entries. Scalar reads, shared empty containers and null arguments are checked
 * against one sample object that holds a key for each case. A missing key gives the caller's
 * default, but a key that is present with null or an unsuitable kind can raise, depending on the
 * getter. The last test works on the object itself, at several sizes, because lookup differs
 * between small and large objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "game/data/JsonDict.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game {
namespace {

// Builds a fresh object per call. The stored kind matters as much as the number: 3 is held once as
// Int32 and once as Int64, and 2.9f is a Float, not a Double, and the getters tell these apart.
JsonObjectRef Sample() {
    auto o = JsonObject::Make();
    // This is 2^32 + 5, so a read that keeps the low 32 bits gives 5.
    o->Set(u"big", int64_t{4294967301LL});
    o->Set(u"minus", int64_t{-1});
    o->Set(u"double1", 1.0);
    o->Set(u"null", nullptr);
    o->Set(u"text", u"hello");
    o->Set(u"five", int64_t{5});
    o->Set(u"spaced", u" 42 ");
    o->Set(u"decimal", u"12.5");
    o->Set(u"floatPos", 2.9f);
    o->Set(u"floatNeg", -2.9f);
    o->Set(u"int32", int32_t{3});
    o->Set(u"int64_3", int64_t{3});
    o->Set(u"abc", u"abc");
    o->Set(u"pointOne", 0.1);
    o->Set(u"bool", true);
    o->Set(u"numberText", u"1.5");
    o->Set(u"grouped", u"(1,234.5)");
    o->Set(u"child", JsonObject::Make());
    o->Set(u"list", JsonArray::Make({int64_t{1}, int64_t{2}}));
    o->Set(u"mixed", JsonArray::Make({int64_t{1}, u"x", int64_t{3}}));
    return o;
}

// What a read should do: return a value, reject the stored kind, or reject a stored null.
enum class Outcome { Value, InvalidCast, NullReference };

// GetInt takes an Int64 alone and cuts it to 32 bits; even an Int32 raises. GetIntLoose also takes
// a Float, cut toward zero (-2.9 gives -2), and text, where " 42 " gives 42 but "12.5" gives the
// default. GetFloat takes both integer kinds, Double and number text, where parentheses mean
// minus, so "(1,234.5)" gives -1234.5. Yet it raises for a stored Float and for "abc".
TEST(JsonDict, TypedReadsFollowTheirRules) {
    JsonObjectRef o = Sample();
    struct Case {
        const char* name;
        // Held as a function so that the read runs inside the expectation below, where a throw can
        // be caught. A double holds every number in the table exactly, including 4294967301.
        std::function<double()> read;
        Outcome outcome;
        // Compared for the Value outcome alone; the other rows carry a 0 that is not looked at.
        double expected;
    } cases[] = {
        {"GetInt of 2^32+5", [&] { return JsonDict::GetInt(o, u"big", 0); }, Outcome::Value, 5},
        {"GetInt of -1", [&] { return JsonDict::GetInt(o, u"minus", 0); }, Outcome::Value, -1},
        {"GetInt of a Double", [&] { return JsonDict::GetInt(o, u"double1", 0); }, Outcome::InvalidCast, 0},
        {"GetInt of an Int32", [&] { return JsonDict::GetInt(o, u"int32", 0); }, Outcome::InvalidCast, 0},
        {"GetInt of null", [&] { return JsonDict::GetInt(o, u"null", 0); }, Outcome::NullReference, 0},
        {"GetInt of a missing key", [&] { return JsonDict::GetInt(o, u"nope", 9); }, Outcome::Value, 9},
        {"GetLong", [&] { return static_cast<double>(JsonDict::GetLong(o, u"big", 0)); }, Outcome::Value, 4294967301.0},
        {"GetLong of a String", [&] { return static_cast<double>(JsonDict::GetLong(o, u"text", 0)); }, Outcome::InvalidCast, 0},
        {"GetBool", [&] { return JsonDict::GetBool(o, u"bool", false) ? 1.0 : 0.0; }, Outcome::Value, 1},
        {"GetBool of a number", [&] { return JsonDict::GetBool(o, u"five", false) ? 1.0 : 0.0; }, Outcome::InvalidCast, 0},
        {"GetBool of null", [&] { return JsonDict::GetBool(o, u"null", false) ? 1.0 : 0.0; }, Outcome::NullReference, 0},
        {"GetIntLoose of \" 42 \"", [&] { return JsonDict::GetIntLoose(o, u"spaced", 0); }, Outcome::Value, 42},
        {"GetIntLoose of \"12.5\"", [&] { return JsonDict::GetIntLoose(o, u"decimal", 7); }, Outcome::Value, 7},
        {"GetIntLoose of 2.9f", [&] { return JsonDict::GetIntLoose(o, u"floatPos", 0); }, Outcome::Value, 2},
        {"GetIntLoose of -2.9f", [&] { return JsonDict::GetIntLoose(o, u"floatNeg", 0); }, Outcome::Value, -2},
        {"GetIntLoose of an Int64", [&] { return JsonDict::GetIntLoose(o, u"big", 0); }, Outcome::Value, 5},
        {"GetIntLoose of a Double", [&] { return JsonDict::GetIntLoose(o, u"double1", 0); }, Outcome::InvalidCast, 0},
        {"GetIntLoose of null", [&] { return JsonDict::GetIntLoose(o, u"null", 0); }, Outcome::NullReference, 0},
        {"GetFloat of Int64 3", [&] { return JsonDict::GetFloat(o, u"int64_3", 0); }, Outcome::Value, 3.0},
        {"GetFloat of Int32 3", [&] { return JsonDict::GetFloat(o, u"int32", 0); }, Outcome::Value, 3.0},
        {"GetFloat of \"abc\"", [&] { return JsonDict::GetFloat(o, u"abc", 1); }, Outcome::InvalidCast, 0},
        {"GetFloat of a Float", [&] { return JsonDict::GetFloat(o, u"floatPos", 1); }, Outcome::InvalidCast, 0},
        {"GetFloat of Double 0.1", [&] { return JsonDict::GetFloat(o, u"pointOne", 1); }, Outcome::Value, static_cast<double>(0.1f)},
        {"GetFloat of \"1.5\" (invariant)", [&] { return JsonDict::GetFloat(o, u"numberText", 1); }, Outcome::Value, 1.5},
        {"GetFloat of \"(1,234.5)\"", [&] { return JsonDict::GetFloat(o, u"grouped", 1); }, Outcome::Value, -1234.5},
        {"GetFloat of null", [&] { return JsonDict::GetFloat(o, u"null", 1); }, Outcome::NullReference, 0},
        {"GetIntAt", [&] { return JsonDict::GetIntAt(JsonDict::GetList(o, u"list"), 1); }, Outcome::Value, 2},
        {"GetIntAt -1", [&] { return JsonDict::GetIntAt(JsonDict::GetList(o, u"list"), -1); }, Outcome::Value, 0},
        {"GetIntAt count", [&] { return JsonDict::GetIntAt(JsonDict::GetList(o, u"list"), 2); }, Outcome::Value, 0},
        {"GetInt from the shared empty", [&] { return JsonDict::GetInt(JsonDict::GetDict(o, u"nope"), u"x", 7); }, Outcome::Value, 7},
    };
    for (const Case& c : cases) {
        switch (c.outcome) {
        case Outcome::Value: EXPECT_EQ(c.read(), c.expected) << c.name; break;
        case Outcome::InvalidCast: EXPECT_THROW(c.read(), InvalidCastError) << c.name; break;
        case Outcome::NullReference: EXPECT_THROW(c.read(), NullReferenceError) << c.name; break;
        }
    }
}

TEST(JsonDict, SharedEmptiesStringsAndLists) {
    JsonObjectRef o = Sample();
    // Addresses are compared because a newly made empty object would also look equal by content.
    // Missing, null and wrong-kind entries all lead to the same shared instance, so container
    // reads can be chained without null checks, unlike the scalar reads, which raise for the last
    // two.
    EXPECT_EQ(JsonDict::GetDict(o, u"nope").get(), JsonDict::EmptyDict().get());
    EXPECT_EQ(JsonDict::GetDict(o, u"null").get(), JsonDict::EmptyDict().get());
    EXPECT_EQ(JsonDict::GetDict(o, u"text").get(), JsonDict::EmptyDict().get());
    EXPECT_EQ(JsonDict::GetList(o, u"nope").get(), JsonDict::EmptyList().get());
    EXPECT_EQ(JsonDict::GetList(o, u"null").get(), JsonDict::EmptyList().get());
    EXPECT_EQ(JsonDict::GetList(o, u"text").get(), JsonDict::EmptyList().get());
    EXPECT_EQ(JsonDict::GetDict(o, u"child").get(), o->Find(u"child")->AsObject().get());  // the stored instance
    EXPECT_EQ(JsonDict::GetList(o, u"list").get(), o->Find(u"list")->AsArray().get());
    // Element 0 is the number 1, not an object, so it counts as a wrong kind.
    EXPECT_EQ(JsonDict::GetDictAt(JsonDict::GetList(o, u"list"), 0).get(), JsonDict::EmptyDict().get());
    EXPECT_EQ(JsonDict::GetListAt(nullptr, 0).get(), JsonDict::EmptyList().get());

    // A string read is lenient as well: a number under the key gives the default and is neither
    // converted nor rejected.
    EXPECT_EQ(JsonDict::GetString(o, u"five", u"dflt"), u"dflt");
    EXPECT_EQ(JsonDict::GetString(o, u"text", u"dflt"), u"hello");
    EXPECT_EQ(JsonDict::ToIntList(JsonDict::GetList(o, u"list")), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(JsonDict::ToIntList(nullptr).empty());
    // One unsuitable element, the "x" in the middle, fails the whole conversion; no shortened list
    // is returned.
    EXPECT_THROW(JsonDict::ToIntList(JsonDict::GetList(o, u"mixed")), InvalidCastError);
}

TEST(JsonDict, NullObjectsMissAndNullKeysRaise) {
    // The typed pointer picks the overloads that take a plain object pointer.
    const JsonObject* none = nullptr;
    EXPECT_EQ(JsonDict::GetInt(none, u"a", 4), 4);
    // The object is checked before the key, so a null key does no harm when there is no object.
    // With a real object, as below, the same null key raises.
    EXPECT_EQ(JsonDict::GetString(none, nullptr, u"d"), u"d");
    EXPECT_EQ(JsonDict::GetDict(none, u"a").get(), JsonDict::EmptyDict().get());
    JsonObjectRef o = Sample();
    EXPECT_THROW(JsonDict::GetInt(o, nullptr, 0), ArgumentNullError);
    EXPECT_THROW(JsonDict::GetDict(o, nullptr), ArgumentNullError);
    EXPECT_THROW(JsonDict::GetFloat(o, nullptr, 0), ArgumentNullError);
}

} // namespace
} // namespace zz::game

namespace zz::game {
namespace {

// Small objects are scanned, large ones indexed: both answer alike.
TEST(JsonObject, OrderReplaceAndRemoveAtEverySize) {
    // Each size has to be at least 3, because the steps below use the keys 0, 1 and 2. At 9,
    // removing and adding moves the count from 9 to 8 and back.
    for (int size : {3, 8, 9, 40}) {
        JsonObject o;
        for (int i = 0; i < size; ++i) o.Set(DecimalText(i), int64_t{i});
        o.Set(u"1", int64_t{100});  // replaced in place
        // Set on an existing key keeps its position; Add on one raises instead, as the next check
        // shows.
        EXPECT_EQ(o.Entries()[1].second, JsonValue(int64_t{100}));
        EXPECT_THROW(o.Add(u"2", int64_t{0}), DuplicateKeyError);
        EXPECT_TRUE(o.Remove(u"0"));
        EXPECT_FALSE(o.Remove(u"0"));
        EXPECT_EQ(o.Count(), static_cast<size_t>(size - 1));
        // Removing the first entry moves the others forward by one and keeps their order.
        EXPECT_EQ(o.Entries()[0].first, u"1");
        // Every remaining position has just changed, so a lookup that still used the old positions
        // would go wrong here.
        for (int i = 1; i < size; ++i) ASSERT_NE(o.Find(DecimalText(i)), nullptr) << size << " " << i;
        EXPECT_EQ(o.Find(u"0"), nullptr);
        o.Add(u"new", true);
        EXPECT_EQ(*o.Find(u"new"), JsonValue(true));
    }
}

} // namespace
} // namespace zz::game
