// Reflection queries over the metadata: type names both ways, exact method
// and constructor look-ups, primitive and assignability tests, erased
// generic instances, a twice-declared interface, and the permissive
// invariant number parsing.
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstdlib>
#include <string>

#include "platform/scriptruntime/ScriptReflection.h"

using namespace script;
using fixture::RuntimeTest;

namespace {

// The name functions return C strings that the caller must free. Take copies the text and frees
// the original, so a call can stand directly inside an expectation. Null becomes a visible marker,
// because a std::string cannot be built from a null pointer, while free accepts one.
std::string Take(char* s) {
    std::string out = s ? s : "<null>";
    std::free(s);
    return out;
}

TEST_F(RuntimeTest, TypeNamesRoundTripThroughTheLookup) {
    Class* particle = EngineClass("ParticleSystem");
    // Look-up by name separates a nested class from its outer one with a slash, while the full
    // name writes a plus sign. A name taken from one form does not fit the other unchanged.
    Class* module = ClassFromName(images.engine, "ZazavEngine", "ParticleSystem/MainModule");
    EXPECT_EQ(Take(ClassGetFullName(module)), "ZazavEngine.ParticleSystem+MainModule");
    EXPECT_EQ(Take(ClassGetAssemblyQualifiedName(particle)),
              "ZazavEngine.ParticleSystem, ZazavEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // The temporary string lives until the end of the whole expression, so the pointer from
    // c_str() stays valid during the look-up.
    EXPECT_EQ(TypeGetTypeByName(Take(ClassGetAssemblyQualifiedName(particle)).c_str()), particle);
    EXPECT_EQ(TypeGetTypeByName("ZazavEngine.ParticleSystem+MainModule, ZazavEngine"), module);
    EXPECT_EQ(TypeGetTypeByName("System.Int32"), detail::CorlibPrimitive(kTypeI4));  // no assembly: the core library
    // A name without an assembly is not searched for in the other open images, so an engine type
    // is not found this way. An unknown assembly or an empty type name also gives null and raises
    // nothing.
    EXPECT_EQ(TypeGetTypeByName("ZazavEngine.ParticleSystem"), nullptr);
    EXPECT_EQ(TypeGetTypeByName("ZazavEngine.ParticleSystem, NoSuchAssembly"), nullptr);
    EXPECT_EQ(TypeGetTypeByName(", ZazavEngine"), nullptr);
    EXPECT_EQ(TypeGetTypeByName(""), nullptr);
    EXPECT_EQ(Take(ClassGetFullName(ClassGetArrayClass(particle))), "ZazavEngine.ParticleSystem[]");
}

TEST_F(RuntimeTest, ExactMethodLookupsFollowFlagsAndParameterTypes) {
    Class* player = GameClass("", "Player");
    Method* getName = ClassGetMethodFromName(player, "GetName", 0);
    ASSERT_NE(getName, nullptr);
    // A method must fit both parts of the flags, instance or static and public or not. GetName is
    // a public instance method, so changing either part, as the next two calls do, gives null.
    EXPECT_EQ(ClassGetMethodExact(player, "GetName", nullptr, 0, kBindingInstance | kBindingPublic), getName);
    EXPECT_EQ(ClassGetMethodExact(player, "GetName", nullptr, 0, kBindingStatic | kBindingPublic), nullptr);
    EXPECT_EQ(ClassGetMethodExact(player, "GetName", nullptr, 0, kBindingInstance | kBindingNonPublic), nullptr);
    Class* i4 = detail::CorlibPrimitive(kTypeI4);
    // The address of i4 serves as a parameter list with one entry. GetName takes no parameters, so
    // the name alone is not enough for a match.
    EXPECT_EQ(ClassGetMethodExact(player, "GetName", &i4, 1, 52), nullptr);
    Class* base = GameClass("Game.Shapes", "Base");
    EXPECT_EQ(ClassGetConstructor(base, nullptr, 0), ClassGetMethodFromName(base, ".ctor", 0));
}

TEST_F(RuntimeTest, PrimitiveAndAssignabilityTests) {
    for (int kind : {kTypeBoolean, kTypeChar, kTypeI1, kTypeU1, kTypeI2, kTypeU2, kTypeI4, kTypeU4, kTypeI8, kTypeU8,
                     kTypeR4, kTypeR8, kTypeI})
        EXPECT_TRUE(ClassIsPrimitive(detail::CorlibPrimitive(kind))) << kind;
    // String and object can be fetched by kind like the numbers above, but they are reference
    // classes and do not count as primitive.
    EXPECT_FALSE(ClassIsPrimitive(detail::CorlibPrimitive(kTypeString)));
    EXPECT_FALSE(ClassIsPrimitive(detail::CorlibPrimitive(kTypeObject)));
    EXPECT_FALSE(ClassIsPrimitive(EngineClass("Object")));

    Class* object = detail::CorlibPrimitive(kTypeObject);
    // The first argument is the class of the receiving variable and the second that of the value.
    // Swapping them asks the opposite question, as the next line shows.
    EXPECT_TRUE(ClassIsAssignableFrom(EngineClass("Component"), EngineClass("MonoBehaviour")));
    EXPECT_FALSE(ClassIsAssignableFrom(EngineClass("MonoBehaviour"), EngineClass("Component")));
    // A value type counts as assignable to object even though storing one there takes a box.
    EXPECT_TRUE(ClassIsAssignableFrom(object, detail::CorlibPrimitive(kTypeI4)));
    EXPECT_FALSE(ClassIsAssignableFrom(detail::CorlibPrimitive(kTypeI4), object));
    EXPECT_TRUE(ClassIsAssignableFrom(ClassGetArrayClass(EngineClass("Component")),
                                      ClassGetArrayClass(EngineClass("MonoBehaviour"))));
}

// The empty struct supplies a second C++ type, so that the same managed interface can be declared
// under another type and both can be compared through ClassOf.
struct OtherReceiverTag {};

void DeclareReceiverAgain(ImageBuilder& b) {
    b.Interface<OtherReceiverTag>("ZazavEngine", "ISerializationCallbackReceiver")
        .AbstractMethod<void()>("OnBeforeSerialize")
        .AbstractMethod<void()>("OnAfterDeserialize");
}

TEST_F(RuntimeTest, AnInterfaceDeclaredTwiceIsOneClass) {
    Class* receiver = EngineClass("ISerializationCallbackReceiver");
    // The count is taken before the second declaration. If that declaration appended its two
    // methods to the existing class, the later comparison would show it.
    int methods = ClassGetMethodCount(receiver);
    AddImageRegistrar("ZazavEngine.dll", &DeclareReceiverAgain);  // runs at once: the image is open
    EXPECT_EQ(ClassOf<OtherReceiverTag>(), receiver);
    EXPECT_EQ(ClassGetMethodCount(receiver), methods);
}

TEST(ScriptRuntimeNumbers, PermissiveInvariantParsing) {
    struct Case {
        const char16_t* text;
        bool intOk;
        int64_t integer;
        bool doubleOk;
        double real;
    };
    // A trailing minus and parentheses both negate. The integer parser takes decimals and
    // exponents as long as the value is whole: 2e3 gives 2000 and 1.0 gives 1, but 1.5 is refused.
    // One above the largest int64 still parses as a double. For doubles, 1e400 is too large and
    // fails, while 1e-400 shrinks to 0 and succeeds.
    const Case cases[] = {
        {u"42", true, 42, true, 42},
        {u"  -7 ", true, -7, true, -7},
        {u"7-", true, -7, true, -7},
        {u"(12)", true, -12, true, -12},
        {u"1,000", true, 1000, true, 1000},
        {u"\u00a45", true, 5, true, 5},
        {u"1.0", true, 1, true, 1},
        {u"1.5", false, 0, true, 1.5},
        {u"2e3", true, 2000, true, 2000},
        {u".5", false, 0, true, 0.5},
        {u"-", false, 0, false, 0},
        {u"--1", false, 0, false, 0},
        {u"1e", false, 0, false, 0},
        {u"(1", false, 0, false, 0},
        {u"9223372036854775807", true, INT64_MAX, true, 9223372036854775807.0},
        {u"-9223372036854775808", true, INT64_MIN, true, -9223372036854775808.0},
        {u"9223372036854775808", false, 0, true, 9223372036854775808.0},
        {u"1e400", false, 0, false, 0},
        {u"1e-400", false, 0, true, 0},
        {u"", false, 0, false, 0},
    };
    for (const Case& c : cases) {
        int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(c.text));
        // Both outputs start at -1, which no row expects. The zeros in the failing rows thus prove
        // that a parser writes 0 when it refuses the text.
        int64_t i = -1;
        double d = -1;
        EXPECT_EQ(ParseInt64Any(c.text, n, &i), c.intOk) << n;
        EXPECT_EQ(i, c.integer);
        EXPECT_EQ(ParseDoubleAny(c.text, n, &d), c.doubleOk);
        EXPECT_EQ(d, c.real);
    }
    uint32_t h = 0;
    // The length of 6 includes the blank at either end, which the parser skips. Digits may be of
    // either case: F and F give 15 * 16 + 15 = 255.
    EXPECT_TRUE(ParseHexUInt32(u" 00fF ", 6, &h));
    EXPECT_EQ(h, 255u);
    EXPECT_FALSE(ParseHexUInt32(u"00g1", 4, &h));
    // Blanks alone hold no digit, so this is a failure and not a zero.
    EXPECT_FALSE(ParseHexUInt32(u"    ", 4, &h));
}

}  // namespace
