// A value type's members reached through its boxed form, and the core
// library's ObsoleteAttribute.
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstring>

using namespace script;
using fixture::MessageOf;
using fixture::RuntimeTest;
using fixture::Utf8;

namespace boxed {

// An interval whose equality is that of its floats (0 equals -0), with a hash
// that agrees: the bytes of a box alone would tell 0 and -0 apart.
struct Span {
    float lo, hi;

    // Gives 0 and -0 the same bits, since they compare equal and equal values must hash alike.
    // Other floats keep their own pattern, copied with memcpy because reading a float through an
    // int pointer is undefined.
    static int32_t Bits(float f) {
        if (f == 0.0f) return 0;
        int32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    float Length() const { return hi - lo; }
    // Same result as Length under the name the interface asks for, so a test can tell the
    // interface's route from a direct call to Length.
    float Measure() const { return Length(); }
    void Widen(float by) {
        lo -= by;
        hi += by;
    }
    // The class is checked before the cast, so a null or a box of another type answers false
    // instead of being read as a Span.
    bool Equals(Object* other) const {
        if (!other || ObjectGetClass(other) != ClassOf<Span>()) return false;
        const Span& o = *static_cast<const Span*>(Unbox(other));
        return lo == o.lo && hi == o.hi;
    }
    // Shifting hi keeps the two halves from cancelling: without it, any span with lo equal to hi
    // would hash to 0. For {0, 1}, lo adds nothing and the result is the bits of 1.0f moved left
    // by two.
    int32_t GetHashCode() const { return Bits(lo) ^ (Bits(hi) << 2); }
    String* ToString() const { return StringNew(lo == 0 && hi == 0 ? "empty" : "span"); }
};

// Empty on purpose: it serves as the C++ type under which the interface is registered, and no
// object of it is made here.
struct MeasuredTag {};

class Legacy : public Object {
public:
    int32_t oldCount = 0;
    int32_t size = 0;
};

void Register(ImageBuilder& b) {
    // The interface has to be built first, because Implements needs its class when Span is
    // registered.
    Class* measured = b.Interface<MeasuredTag>("Boxed", "IMeasured").AbstractMethod<float()>("Measure").Get();
    b.ValueType<Span>("Boxed", "Span")
        .Implements(measured)
        .Field("lo", &Span::lo)
        .Field("hi", &Span::hi)
        .Method(ZZ_MEMBER(Span, Length))
        .Method(ZZ_MEMBER(Span, Measure))
        .Method(ZZ_MEMBER(Span, Widen))
        .Method(ZZ_MEMBER(Span, Equals))
        .Method(ZZ_MEMBER(Span, GetHashCode))
        .Method(ZZ_MEMBER(Span, ToString));
    // The delegate types describe the arguments without the target. Measurer therefore fits Length
    // and Widener fits Widen, though both methods also need a Span to run on.
    b.Delegate<float()>("Boxed", "Measurer");
    b.Delegate<void(float)>("Boxed", "Widener");
    // An attribute belongs to the field named just before it, so the order of this chain matters.
    // Moving an Attribute call would put its text on the other field.
    b.Class<Legacy>("Boxed", "Legacy")
        .Field("oldCount", &Legacy::oldCount)
        .Attribute<ObsoleteAttribute>([]() -> Object* { return ObsoleteAttribute::New("Use size instead."); })
        .Field("size", &Legacy::size)
        .Attribute<ObsoleteAttribute>([]() -> Object* { return ObsoleteAttribute::New("Gone.", true); });
}

}  // namespace boxed

namespace {

class BoxedValueTest : public RuntimeTest {
protected:
    void SetUp() override {
        // SetUp runs for each test, but the registrar must be added once per process; the static's
        // initialiser sees to that. It runs ahead of the base SetUp, and the image is opened after
        // it because that needs images.domain.
        static bool once = [] {
            AddImageRegistrar("Boxed.dll", &boxed::Register);
            return true;
        }();
        (void)once;
        RuntimeTest::SetUp();
        image = AssemblyOpen(images.domain, "Boxed.dll");
        span = ClassFromName(image, "Boxed", "Span");
    }
    // The address passed is that of the parameter, which is gone on return. The box therefore
    // holds its own copy of the value.
    Object* Boxed(boxed::Span v) { return Box(span, &v); }
    // Returns a reference into the box, not a copy, so a test can see what a call changed there.
    boxed::Span& ValueOf(Object* box) { return *static_cast<boxed::Span*>(Unbox(box)); }
    Class* ImageClass(const char* name) { return ClassFromName(image, "Boxed", name); }
    Method* CorlibMethod(const char* name, int args) {
        return ClassGetMethodFromName(ClassFromName(GetCorlib(), "System", "Object"), name, args);
    }
    Image* image = nullptr;
    Class* span = nullptr;
};

TEST_F(BoxedValueTest, ObjectEqualityAndHashOfABoxRunTheValueTypesOwnMembers) {
    Object* zero = Boxed({0.0f, 1.0f});
    Object* negativeZero = Boxed({-0.0f, 1.0f});
    // Proves that the two boxes differ in their bytes. Without this, the equality below could pass
    // through a plain byte comparison and show nothing about Span::Equals.
    ASSERT_NE(std::memcmp(Unbox(zero), Unbox(negativeZero), sizeof(boxed::Span)), 0);
    EXPECT_TRUE(ObjectEquals(zero, negativeZero));
    EXPECT_FALSE(ObjectEquals(zero, Boxed({0.0f, 2.0f})));
    EXPECT_FALSE(zero->Equals(nullptr));
    EXPECT_EQ(zero->GetHashCode(), negativeZero->GetHashCode());
    // The expected hash comes from calling the C++ member on an unboxed Span, so a generic hash of
    // the box would not match.
    EXPECT_EQ(zero->GetHashCode(), (boxed::Span{0.0f, 1.0f}.GetHashCode()));
    EXPECT_EQ(Utf8(Boxed({0, 0})->ToString()), "empty");

    // Through System.Object's methods as managed code calls them.
    Object* exception = nullptr;
    // A reference argument goes into the array as the object pointer itself. A value argument goes
    // in by address, as the float for Widen does further down.
    void* args[] = {negativeZero};
    Object* r = MethodInvoke(CorlibMethod("Equals", 1), zero, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // The bool comes back boxed and has to be unboxed before it is read.
    EXPECT_TRUE(*static_cast<bool*>(Unbox(r)));
    r = MethodInvoke(CorlibMethod("GetHashCode", 0), negativeZero, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(r)), zero->GetHashCode());

    // A table keyed by boxes finds one key.
    Hashtable* table = Hashtable::New();
    table->set_Item(zero, StringNew("first"));
    // This key equals the first and has the same hash, so the entry is replaced, not added. That
    // is why the count stays at 1 and a third, fresh box finds the text stored last.
    table->set_Item(negativeZero, StringNew("second"));
    EXPECT_EQ(table->get_Count(), 1);
    EXPECT_EQ(Utf8(table->get_Item(Boxed({0.0f, 1.0f}))), "second");
}

TEST_F(BoxedValueTest, StructuresWithoutTheirOwnMembersKeepTheValueComparison) {
    Class* vector3 = ClassFromName(images.engine, "ZazavEngine", "Vector3");
    fixture::Vector3 a{1, 2, 3}, b{1, 2, 3}, c{1, 2, 4};
    // The two boxes are separate objects, so a true result cannot come from comparing their
    // addresses. The vector c differs in its last component alone, which shows that the comparison
    // reaches the end of the value.
    EXPECT_TRUE(ObjectEquals(Box(vector3, &a), Box(vector3, &b)));
    EXPECT_FALSE(ObjectEquals(Box(vector3, &a), Box(vector3, &c)));
    EXPECT_EQ(Box(vector3, &a)->GetHashCode(), Box(vector3, &b)->GetHashCode());
    int32_t seven = 7, alsoSeven = 7;
    EXPECT_TRUE(ObjectEquals(Box(ClassOf<int32_t>(), &seven), Box(ClassOf<int32_t>(), &alsoSeven)));
    EXPECT_EQ(Utf8(Box(ClassOf<int32_t>(), &seven)->ToString()), "7");
}

TEST_F(BoxedValueTest, DelegatesOverValueTypeMethodsRunOnTheBoxedTarget) {
    Object* box = Boxed({1.0f, 4.0f});
    // The delegate is given the box and a method that belongs to the value type. Running it yields
    // 4 - 1 = 3.
    Delegate* measure = DelegateCreate(ImageClass("Measurer"), box, ClassGetMethodFromName(span, "Length", 0));
    Object* exception = nullptr;
    Object* r = DelegateInvoke(measure, nullptr, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(*static_cast<float*>(Unbox(r)), 3.0f);

    // A changing member changes the value in the box, seen by the next call.
    Delegate* widen = DelegateCreate(ImageClass("Widener"), box, ClassGetMethodFromName(span, "Widen", 1));
    float by = 0.5f;
    void* args[] = {&by};
    DelegateInvoke(widen, args, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(ValueOf(box).lo, 0.5f);
    EXPECT_EQ(ValueOf(box).hi, 4.5f);
    EXPECT_EQ(*static_cast<float*>(Unbox(DelegateInvoke(measure, nullptr, &exception))), 4.0f);

    // Combined, each member runs on its own box.
    Object* other = Boxed({0.0f, 10.0f});
    Delegate* both = DelegateCombine(widen, DelegateCreate(ImageClass("Widener"), other, ClassGetMethodFromName(span, "Widen", 1)));
    // The argument array still points at the same 0.5. The first box goes from 4.5 to 5 and the
    // other from 10 to 10.5, so each part of the combined delegate kept its own target.
    DelegateInvoke(both, args, &exception);
    EXPECT_EQ(ValueOf(box).hi, 5.0f);
    EXPECT_EQ(ValueOf(other).hi, 10.5f);
}

TEST_F(BoxedValueTest, VirtualAndInterfaceMethodsFoundOnABoxRunOnItsValue) {
    Object* box = Boxed({2.0f, 7.0f});
    Method* measure = ClassGetMethodFromName(ImageClass("IMeasured"), "Measure", 0);
    // Looking up the interface's method on a box gives Span's own Measure, the same method that a
    // lookup by name on the class finds.
    Method* found = ObjectGetVirtualMethod(box, measure);
    EXPECT_EQ(found, ClassGetMethodFromName(span, "Measure", 0));
    Object* exception = nullptr;
    Object* r = MethodInvoke(measure, box, nullptr, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(*static_cast<float*>(Unbox(r)), 5.0f);
    // The implementation itself: on the value's address, or on the box.
    boxed::Span value{1.0f, 2.0f};
    // The two entry points take different targets. MethodInvoke gets the address of a bare Span
    // here and returns 2 - 1 = 1, while MethodInvokeOnObject gets the box and returns 7 - 2 = 5.
    EXPECT_EQ(*static_cast<float*>(Unbox(MethodInvoke(found, &value, nullptr, &exception))), 1.0f);
    EXPECT_EQ(*static_cast<float*>(Unbox(MethodInvokeOnObject(found, box, nullptr, &exception))), 5.0f);

    // System.Object's virtual ToString, found on a box.
    Method* toString = CorlibMethod("ToString", 0);
    EXPECT_EQ(ObjectGetVirtualMethod(box, toString), ClassGetMethodFromName(span, "ToString", 0));
    // The method was looked up on the box holding {2, 7} but runs on another one holding {0, 0}.
    // The text "empty" shows that the lookup depends on the class and does not tie the method to
    // one object.
    EXPECT_EQ(Utf8(MethodInvokeOnObject(ObjectGetVirtualMethod(box, toString), Boxed({0, 0}), nullptr, &exception)),
              "empty");
}

TEST_F(BoxedValueTest, TheBoxedEntryRefusesAMissingOrForeignTarget) {
    Method* length = ClassGetMethodFromName(span, "Length", 0);
    Object* exception = nullptr;
    // A missing target is reported through the exception argument, not by a crash, and the call
    // simply returns.
    MethodInvokeOnObject(length, nullptr, nullptr, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.NullReferenceException");
    fixture::Vector3 v{1, 2, 3};
    MethodInvokeOnObject(length, Box(ClassFromName(images.engine, "ZazavEngine", "Vector3"), &v), nullptr, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.InvalidCastException");
    EXPECT_EQ(MessageOf(exception), "Unable to cast object of type 'ZazavEngine.Vector3' to type 'Boxed.Span'.");
    // Reference-class methods take the object as it is.
    auto* player = static_cast<fixture::Player*>(ObjectNew(ClassFromName(images.game, "", "Player")));
    ObjectRunConstructor(player, &exception);
    Object* r = MethodInvokeOnObject(ClassGetMethodFromName(ObjectGetClass(player), "IsAlive", 0), player, nullptr, &exception);
    // The variable still held the cast exception from above, so this also checks that a call that
    // succeeds sets it back to null.
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(Unbox(r)));
}

TEST_F(BoxedValueTest, ObsoleteAttributesCarryTheirTextsAndErrorFlag) {
    Class* obsolete = ClassFromName(GetCorlib(), "System", "ObsoleteAttribute");
    ASSERT_NE(obsolete, nullptr);
    EXPECT_TRUE(ClassDerivesFrom(obsolete, ClassFromName(GetCorlib(), "System", "Attribute")));
    Method* message = PropertyGetGetMethod(ClassGetPropertyFromName(obsolete, "Message"));
    Method* isError = PropertyGetGetMethod(ClassGetPropertyFromName(obsolete, "IsError"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(isError, nullptr);
    Class* legacy = ImageClass("Legacy");
    struct Case {
        const char* field;
        const char* text;
        bool error;
    };
    // The two fields differ in both text and flag, so mixed-up attributes would fail one of the
    // rows.
    for (const Case& c : {Case{"oldCount", "Use size instead.", false}, Case{"size", "Gone.", true}}) {
        Field* f = ClassGetFieldFromName(legacy, c.field);
        EXPECT_TRUE(FieldHasAttribute(f, obsolete));
        ArrayOf<Object*> attributes(FieldGetAttributeObjects(f));
        // Exactly one attribute per field: the one on oldCount must not appear on size, or the
        // other way round.
        ASSERT_EQ(attributes.Length(), 1) << c.field;
        Object* exception = nullptr;
        EXPECT_EQ(Utf8(MethodInvoke(message, attributes[0], nullptr, &exception)), c.text);
        EXPECT_EQ(*static_cast<bool*>(Unbox(MethodInvoke(isError, attributes[0], nullptr, &exception))), c.error);
    }

    // Made by its managed constructors.
    Object* exception = nullptr;
    Object* plain = ObjectNew(obsolete);
    ObjectRunConstructor(plain, &exception);
    // The constructor without arguments leaves the text unset. A null string comes back as a null
    // result, with no box around it.
    EXPECT_EQ(MethodInvoke(message, plain, nullptr, &exception), nullptr);
    Object* withText = ObjectNew(obsolete);
    String* text = StringNew("Old.");
    bool error = true;
    // Runs the constructor with one parameter and then the one with two on the same object.
    // IsError is false after the first and true after the second.
    for (int args = 1; args <= 2; ++args) {
        // Both constructors get the same array, and the shorter one uses just its first entry. The
        // text is passed as the object itself and the flag by its address.
        void* ctorArgs[] = {text, &error};
        Method* ctor = ClassGetMethodFromName(obsolete, ".ctor", args);
        ASSERT_NE(ctor, nullptr) << args;
        MethodInvoke(ctor, withText, ctorArgs, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(Utf8(MethodInvoke(message, withText, nullptr, &exception)), "Old.");
        EXPECT_EQ(*static_cast<bool*>(Unbox(MethodInvoke(isError, withText, nullptr, &exception))), args == 2);
    }
}

}  // namespace
