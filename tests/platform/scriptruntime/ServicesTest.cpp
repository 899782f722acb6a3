// Composite formatting, stack-trace objects, the unhandled-exception event,
// checked delegate creation, attribute objects, the exceptions' result code
// and signature-checked internal calls.
#include "tests/platform/scriptruntime/TestClasses.h"

#include "platform/scriptruntime/ScriptInternalCall.h"
#include "platform/scriptruntime/ScriptServices.h"

#include <cmath>
#include <vector>

using namespace script;
using fixture::RuntimeTest;
using fixture::Raised;

namespace {

// Box copies the value, so passing the address of a parameter is fine although it is gone when the
// helper returns. The width and kind of the boxed type matter to the formatting tests: -1 as an
// int32 prints eight hex digits, and a float is rounded to fewer digits than a double.
Object* BoxInt(int32_t v) { return Box(ClassOf<int32_t>(), &v); }
Object* BoxUInt(uint32_t v) { return Box(ClassOf<uint32_t>(), &v); }
Object* BoxLong(int64_t v) { return Box(ClassOf<int64_t>(), &v); }
Object* BoxFloat(float v) { return Box(ClassOf<float>(), &v); }
Object* BoxDouble(double v) { return Box(ClassOf<double>(), &v); }

// Packs the items into a managed array of exactly their number, so the first index out of range
// equals the item count. Exceptions from StringFormat pass through, which lets callers wrap this
// in Raised.
std::string Format(const char* format, std::initializer_list<Object*> items) {
    auto args = ArrayOf<Object*>::New(static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (Object* o : items) args[i++] = o;
    return fixture::Utf8(StringFormat(StringNew(format), args.Get()));
}

struct Seen {
    Object* sender;
    Object* exception;
    bool terminating;
};
std::vector<Seen> g_Seen;
// Both subscribers run the same function, so this one switch makes whichever is called first
// raise.
bool g_HandlerRaises = false;
// The call is recorded before the handler raises. A raising subscriber therefore still leaves an
// entry, and counting the entries tells how many were reached.
void OnUnhandled(Object* sender, UnhandledExceptionEventArgs* args) {
    g_Seen.push_back({sender, args->get_ExceptionObject(), args->get_IsTerminating()});
    if (g_HandlerRaises) RaiseInvalidOperation("handler failed");
}

}  // namespace

namespace svc {
// An attribute with a constructor argument.
class Note : public Object {
public:
    // Each way of making a Note leaves a different number: 5 from the constructor, and 12, 30 or
    // 40 from the factories. A remaining 0 would mean that neither had set it.
    int32_t value = 0;
    void Construct() { value = 5; }
    static Object* Make(int32_t v) {
        auto* n = New<Note>();
        // The argument is written after New has returned, so it stands whatever value the object
        // had by then.
        n->value = v;
        return n;
    }
};
// The three signatures serve the delegate checks: Triple fits IntMap exactly, Take accepts any
// object, and TakeText accepts only strings.
class Funcs : public Object {
public:
    static int32_t Triple(int32_t v) { return 3 * v; }
    static void Take(Object*) {}
    static void TakeText(String*) {}
};
// This class has no constructor or data of its own. It is there to show that a query for Note also
// matches a class derived from it.
class SubNote : public Note {};
// Counts its constructions: a query for another attribute class must not make it.
class Tag : public Object {
public:
    static inline int constructed = 0;
    void Construct() { ++constructed; }
};
class Child : public Funcs {};
void Register(ImageBuilder& b) {
    b.Class<Note>("Svc", "Note").Parent(ClassFromName(GetCorlib(), "System", "Attribute")).Constructor(&Note::Construct);
    b.Delegate<int32_t(int32_t)>("Svc", "IntMap");
    b.Delegate<void(String*)>("Svc", "TextSink");
    b.Delegate<void(Object*)>("Svc", "ObjectSink");
    // An attribute belongs to whatever was declared just before it. The first two go to the class,
    // the one after Triple to that method, and Take gets none. Moving a line in this chain changes
    // the owner. Without an argument the attribute object is made through its constructor,
    // otherwise the given function makes it.
    b.Class<Funcs>("Svc", "Funcs")
        .Attribute<Note>()
        .Attribute<Note>([] { return Note::Make(12); })
        .Method("Triple", &Funcs::Triple)
        .Attribute<Note>([] { return Note::Make(30); })
        .Method("Take", &Funcs::Take)
        .Method("TakeText", &Funcs::TakeText);
    b.Class<SubNote>("Svc", "SubNote").Parent<Note>();
    b.Class<Tag>("Svc", "Tag").Parent(ClassFromName(GetCorlib(), "System", "Attribute")).Constructor(&Tag::Construct);
    // Child has one attribute that is no Note and one that derives from Note, and it inherits from
    // a class with two more. That lets a single class test both the filter and the walk through
    // the bases.
    b.Class<Child>("Svc", "Child").Parent<Funcs>().Attribute<Tag>().Attribute<SubNote>([]() -> Object* {
        auto* n = New<SubNote>();
        n->value = 40;
        return n;
    });
}
}  // namespace svc

namespace {
// The static local is initialised on the first call only, so the registrar is added once per
// process whichever test comes first. Call this before opening Services.dll, which has no content
// until then.
void EnsureServicesImage() {
    static bool once = [] {
        AddImageRegistrar("Services.dll", &svc::Register);
        return true;
    }();
    (void)once;
}
}  // namespace

TEST_F(RuntimeTest, CompositeFormattingPlacesAlignsAndFormatsItems) {
    struct Case {
        const char* format;
        // Items are picked by index, in any order and as often as wanted: {1}{0}{1} over 1 and 2
        // gives 212. A width pads on the left, a negative one on the right, and one that is too
        // small cuts nothing off. Doubled braces stand for a literal brace.
        std::vector<Object*> items;
        const char* text;
    };
    // Halves round away from zero, so 2.5 gives 3 under F0, and a result that rounds to zero loses
    // its minus sign. A float is first reduced to 7 digits: 1.005f is really about 1.00499999,
    // becomes 1.005 and then rounds to 1.01. Integers also take the fixed formats. In the custom
    // patterns a 0 forces a digit and a # does not, so 0.5 under #.## prints .5, and a percent
    // sign multiplies by 100.
    const Case cases[] = {
        {"{0} and {1}", {BoxInt(1), StringNew("two")}, "1 and two"},
        {"{1}{0}{1}", {BoxInt(1), BoxInt(2)}, "212"},
        {"[{0,5}] [{0,-5}] [{0,1}]", {BoxInt(42)}, "[   42] [42   ] [42]"},
        {"{{{0}}}", {BoxInt(7)}, "{7}"},
        {"<{0}>", {nullptr}, "<>"},
        {"{0:D5} {1:D}", {BoxInt(-42), BoxLong(7)}, "-00042 7"},
        {"{0:X} {0:x8} {1:X4}", {BoxInt(-1), BoxInt(255)}, "FFFFFFFF ffffffff 00FF"},
        {"{0:N0} {1:N}", {BoxInt(1234567), BoxDouble(-1234.5)}, "1,234,567 -1,234.50"},
        {"{0:F2} {1:F0} {2:F1}", {BoxFloat(1.005f), BoxDouble(2.5), BoxDouble(-0.04)}, "1.01 3 0.0"},
        {"{0:F3} {0:F10}", {BoxFloat(1.2345679f)}, "1.235 1.2345680000"},  // floats keep 7 digits
        {"{0:E2} {0:e}", {BoxDouble(12345.678)}, "1.23E+004 1.234568e+004"},
        {"{0:G3} {1:G} {2:G}", {BoxDouble(1234.5), BoxFloat(0.1f), BoxDouble(1e-7)}, "1.23E+03 0.1 1E-07"},
        {"{0} {1} {2}", {BoxFloat(123456789.0f), BoxDouble(0.5), BoxUInt(4000000000u)}, "1.234568E+08 0.5 4000000000"},
        {"{0:P1} {1:P0}", {BoxDouble(0.1234), BoxFloat(-0.5f)}, "12.3 % -50 %"},
        {"{0:C} {1:C0}", {BoxDouble(1234.5), BoxDouble(-3)}, "\xC2\xA4" "1,234.50 (\xC2\xA4" "3)"},
        {"{0:R} {1:R}", {BoxDouble(0.1), BoxFloat(0.3f)}, "0.1 0.3"},
        {"{0:0.00} {1:#,##0.0} {2:000} {3:#.##}", {BoxDouble(3.14159), BoxDouble(1234.56), BoxInt(7), BoxDouble(0.5)},
         "3.14 1,234.6 007 .5"},
        {"{0:0.0 km} {1:0%}", {BoxDouble(2.25), BoxDouble(0.25)}, "2.3 km 25%"},
        {"{0:F2} {1:N1}", {BoxDouble(NAN), BoxFloat(-INFINITY)}, "NaN -Infinity"},
        {"{0:F1}", {BoxInt(3)}, "3.0"},
    };
    for (const Case& c : cases) {
        // The array has the length of the item list. A null entry is a valid argument and prints
        // as nothing, unlike an index past the end.
        auto args = ArrayOf<Object*>::New(static_cast<int32_t>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) args[static_cast<int32_t>(i)] = c.items[i];
        EXPECT_EQ(fixture::Utf8(StringFormat(StringNew(c.format), args.Get())), c.text) << c.format;
    }
}

TEST_F(RuntimeTest, CompositeFormattingRejectsBadInput) {
    // A row whose exception is null expects the call to succeed.
    struct Case {
        const char* format;
        const char* exception;
        const char* message;
    };
    // Each row is run with one argument, so index 0 is the only valid one. A comma must be
    // followed by a width and a brace must be closed or doubled. In {1:D} the specifier would suit
    // an integer, and the error is about the index.
    const Case cases[] = {
        {"{0", "System.FormatException", "Input string was not in a correct format."},
        {"x}", "System.FormatException", "Input string was not in a correct format."},
        {"{a}", "System.FormatException", "Input string was not in a correct format."},
        {"{0,}", "System.FormatException", "Input string was not in a correct format."},
        {"{1}", "System.FormatException",
         "Index (zero based) must be greater than or equal to zero and less than the size of the argument list."},
        {"{0:Q}", "System.FormatException", "Format specifier was invalid."},
        {"{1:D}", "System.FormatException",
         "Index (zero based) must be greater than or equal to zero and less than the size of the argument list."},
        {"{0:X}", nullptr, nullptr},  // an integer takes X
    };
    for (const Case& c : cases) {
        // Raised runs the call and gives back the managed exception object, or null if none was
        // raised.
        Object* e = Raised([&] { Format(c.format, {BoxInt(5)}); });
        if (!c.exception) {
            EXPECT_EQ(e, nullptr) << c.format;
            continue;
        }
        EXPECT_EQ(fixture::ClassNameOf(e), c.exception) << c.format;
        EXPECT_EQ(fixture::MessageOf(e), c.message) << c.format;
    }
    // D is for integers only. The same specifier that works for a boxed int32 is refused for a
    // double, with no silent rounding.
    EXPECT_EQ(fixture::MessageOf(Raised([] { Format("{0:D}", {BoxDouble(1.5)}); })), "Format specifier was invalid.");
    Object* noFormat = Raised([] { StringFormat(nullptr, ArrayOf<Object*>::New(0).Get()); });
    EXPECT_EQ(fixture::ClassNameOf(noFormat), "System.ArgumentNullException");
    // The parameter name tells apart the two null checks, which raise the same class for a null
    // format and a null argument array.
    EXPECT_EQ(fixture::Utf8(static_cast<ArgumentException*>(noFormat)->get_ParamName()), "format");
    EXPECT_EQ(fixture::ClassNameOf(Raised([] { StringFormat(StringNew("x"), nullptr); })), "System.ArgumentNullException");
}

TEST_F(RuntimeTest, StackTracesListTheCallersFramesInnermostFirst) {
    Class* player = GameClass("", "Player");
    Method* update = ClassGetMethodFromName(player, "Update", 0);
    Method* move = ClassGetMethodFromName(player, "Move", 2);
    // With no frame in place the trace is an object with zero frames, not null, so callers can ask
    // for its count without a test.
    EXPECT_EQ(StackTraceNew(0, true)->get_FrameCount(), 0);
    {
        // Each FrameScope puts a frame on the stack when built and takes it off at the end of the
        // block. The inner braces are therefore part of the test: once they close, the depth must
        // be 0 again.
        FrameScope outer(update, "Player.cs", 10);
        FrameScope inner(move, "Mover.cs", 20);
        EXPECT_EQ(FrameDepth(), 2);
        StackTrace* trace = StackTraceNew(0, true);
        ASSERT_EQ(trace->get_FrameCount(), 2);
        // Index 0 is the frame entered last, which is move. With two frames, index 2 is past the
        // end and gives null instead of raising.
        StackFrame* top = trace->GetFrame(0);
        EXPECT_EQ(top->GetMethod(), move);
        EXPECT_STREQ(ClassGetName(MethodGetClass(top->GetMethod())), "Player");
        EXPECT_EQ(MethodGetArgumentCount(top->GetMethod()), 2);
        // Parameters are numbered from 0, so this is the type of the second one. The name is a C
        // string that the caller frees.
        char* parameter = TypeGetName(MethodGetArgumentType(top->GetMethod(), 1));
        EXPECT_STREQ(parameter, "System.Int32");
        std::free(parameter);
        EXPECT_EQ(fixture::Utf8(top->GetFileName()), "Mover.cs");
        EXPECT_EQ(top->GetFileLineNumber(), 20);
        EXPECT_EQ(trace->GetFrame(1)->GetMethod(), update);
        EXPECT_EQ(trace->GetFrame(2), nullptr);
        // Skipped frames and no file information.
        StackTrace* skipped = StackTraceNew(1, false);
        // The count drops frames from the innermost end, so skipping one leaves only update.
        // Skipping 5 of 2 gives an empty trace, while a negative count raises.
        ASSERT_EQ(skipped->get_FrameCount(), 1);
        EXPECT_EQ(skipped->GetFrame(0)->GetMethod(), update);
        EXPECT_EQ(skipped->GetFrame(0)->GetFileName(), nullptr);
        EXPECT_EQ(skipped->GetFrame(0)->GetFileLineNumber(), 0);
        EXPECT_EQ(StackTraceNew(5, true)->get_FrameCount(), 0);
    }
    EXPECT_EQ(FrameDepth(), 0);
    EXPECT_EQ(fixture::ClassNameOf(Raised([] { StackTraceNew(-1, true); })), "System.ArgumentOutOfRangeException");
    // An invoked method is a frame while it runs, also when it raises.
    Object* exception = nullptr;
    // The exception is caught at the call boundary and handed over through the slot, so no C++
    // exception reaches this test. The frame of the invoked method must still be removed on that
    // path, or later traces would list a method that has ended.
    MethodInvoke(ClassGetMethodFromName(player, "Fail", 0), ObjectNew(player), nullptr, &exception);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(FrameDepth(), 0);
}

TEST_F(RuntimeTest, AnExceptionKeepsTheManagedStackOfItsFirstRaise) {
    Class* player = GameClass("", "Player");
    Object* exception = nullptr;
    {
        // This scope stays open while Fail raises, which puts a second line into the trace. It is
        // closed by the time the text is read, so the trace must have been captured at the raise.
        FrameScope outer(ClassGetMethodFromName(player, "Move", 2));
        MethodInvoke(ClassGetMethodFromName(player, "Fail", 0), ObjectNew(player), nullptr, &exception);
    }
    ASSERT_NE(exception, nullptr);
    auto* e = static_cast<Exception*>(exception);
    // There is one line per frame, innermost first, each ending in a line break. Parameter types
    // are written without their namespace.
    EXPECT_EQ(fixture::Utf8(e->get_StackTrace()), "Player:Fail()\nPlayer:Move(Single,Int32)\n");
    // Passed on from outside every frame, it keeps where it came from.
    EXPECT_EQ(Raised([&] { Raise(exception); }), exception);
    // No frame is active during the second raise. Capturing the stack again would have replaced
    // these two lines with nothing.
    EXPECT_EQ(fixture::Utf8(e->get_StackTrace()), "Player:Fail()\nPlayer:Move(Single,Int32)\n");
    // Raised outside managed code: an empty trace.
    Object* outside = Raised([] { RaiseInvalidOperation("outside"); });
    EXPECT_EQ(fixture::Utf8(static_cast<Exception*>(outside)->get_StackTrace()), "");
}

TEST_F(RuntimeTest, TheUnhandledExceptionEventReachesEverySubscriber) {
    // The list and the switch are globals that outlive a test, so both are reset before the first
    // event.
    g_Seen.clear();
    g_HandlerRaises = false;
    Class* handlerClass = ClassFromName(GetCorlib(), "System", "UnhandledExceptionEventHandler");
    ASSERT_NE(handlerClass, nullptr);
    Object* handlerException = nullptr;
    Object* thrown = ExceptionFromName(GetCorlib(), "System", "InvalidOperationException", "lost");
    // Without a subscriber the call returns false, which tells the caller that nobody received the
    // exception.
    EXPECT_FALSE(DomainRaiseUnhandledException(thrown, true, &handlerException));

    // The two delegates wrap the same function. Two entries in g_Seen after one event therefore
    // mean that both subscriptions were called.
    Delegate* first = DelegateFromFunctionPointer(handlerClass, reinterpret_cast<const void*>(&OnUnhandled));
    Delegate* second = DelegateFromFunctionPointer(handlerClass, reinterpret_cast<const void*>(&OnUnhandled));
    AppDomain* domain = AppDomain::get_CurrentDomain();
    EXPECT_EQ(domain, AppDomain::get_CurrentDomain());
    domain->add_UnhandledException(first);
    domain->add_UnhandledException(second);
    // A collection is forced between subscribing and raising, so the delegates must be kept alive
    // by the event for the call below to work.
    Collect();  // the subscription is a root
    EXPECT_TRUE(DomainRaiseUnhandledException(thrown, true, &handlerException));
    EXPECT_EQ(handlerException, nullptr);
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].sender, domain);
    EXPECT_EQ(g_Seen[0].exception, thrown);
    EXPECT_TRUE(g_Seen[0].terminating);

    // Any object may be thrown; a raising subscriber ends the call.
    g_Seen.clear();
    g_HandlerRaises = true;
    // The result is still true, since a subscriber was reached. What the subscriber raised comes
    // back in the slot and does not travel on to the caller.
    EXPECT_TRUE(DomainRaiseUnhandledException(StringNew("text"), false, &handlerException));
    // The first subscriber records itself and then raises, so the second is not called. That
    // leaves one entry where the earlier event left two.
    EXPECT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(fixture::MessageOf(handlerException), "handler failed");
    g_HandlerRaises = false;

    domain->remove_UnhandledException(second);
    domain->remove_UnhandledException(first);
    // Once both delegates are removed the event reports false again, as it did before the first
    // was added.
    EXPECT_FALSE(DomainRaiseUnhandledException(thrown, true, &handlerException));
}

TEST_F(RuntimeTest, CreateDelegateRaisesOnAMethodThatDoesNotFit) {
    Class* player = GameClass("", "Player");
    Class* callback = ClassFromName(GetCorlib(), "System", "AsyncCallback");  // void(Object)
    Class* handler = ClassFromName(GetCorlib(), "System", "UnhandledExceptionEventHandler");
    Method* twice = ClassGetMethodFromName(player, "Twice", 1);   // static int32(int32)
    Method* update = ClassGetMethodFromName(player, "Update", 0);  // instance void()
    // Class name and message are joined, so one comparison covers both. The lambda expects a
    // failure, and a pair that fits would leave it with a null exception to name.
    auto misfit = [](Class* k, Object* target, Method* m) {
        Object* e = Raised([&] { DelegateCreate(k, target, m); });
        return fixture::ClassNameOf(e) + ": " + fixture::MessageOf(e);
    };
    const std::string kMisfit = "System.ArgumentException: Error binding to target method.";
    EXPECT_EQ(misfit(callback, nullptr, twice), kMisfit);               // parameter and result types
    EXPECT_EQ(misfit(callback, nullptr, update), kMisfit);              // an instance method without target
    EXPECT_EQ(misfit(handler, ObjectNew(player), update), kMisfit);     // parameter count
    EXPECT_EQ(misfit(callback, StringNew("x"), update), kMisfit);       // a target of another class
    // A missing method has an exception class of its own. In the next check the method is valid
    // but Player is no delegate class, which gives the plain argument exception.
    EXPECT_EQ(fixture::ClassNameOf(Raised([&] { DelegateCreate(callback, nullptr, nullptr); })),
              "System.ArgumentNullException");
    EXPECT_EQ(fixture::ClassNameOf(Raised([&] { DelegateCreate(player, nullptr, update); })), "System.ArgumentException");

    // Fitting ones call their method; parameters are contravariant.
    EnsureServicesImage();
    Image* image = AssemblyOpen(DomainGet(), "Services.dll");
    Class* funcs = ClassFromName(image, "Svc", "Funcs");
    // Triple is static, so the delegate is made without a target.
    Delegate* map = DelegateCreate(ClassFromName(image, "Svc", "IntMap"), nullptr, ClassGetMethodFromName(funcs, "Triple", 1));
    int32_t three = 3;
    // Each entry is the address of an argument value, not the value itself. The result comes back
    // boxed: 3 * 3 = 9.
    void* args[] = {&three};
    Object* exception = nullptr;
    Object* result = DelegateInvoke(map, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(result)), 9);
    // TextSink passes a String and Take accepts any Object, so every argument the delegate can
    // deliver suits the method. The opposite pairing below fails because an Object need not be a
    // String.
    EXPECT_NE(DelegateCreate(ClassFromName(image, "Svc", "TextSink"), nullptr, ClassGetMethodFromName(funcs, "Take", 1)),
              nullptr);
    EXPECT_EQ(misfit(ClassFromName(image, "Svc", "ObjectSink"), nullptr, ClassGetMethodFromName(funcs, "TakeText", 1)),
              kMisfit);  // an object is no text
}

TEST_F(RuntimeTest, AttributeObjectsAreMadeWithTheirArguments) {
    EnsureServicesImage();
    Image* image = AssemblyOpen(DomainGet(), "Services.dll");
    Class* funcs = ClassFromName(image, "Svc", "Funcs");
    Array* onClass = ClassGetAttributeObjects(funcs);
    // The objects come in the order of declaration, so index 0 is the one made by the constructor
    // and index 1 the one made with 12.
    ASSERT_EQ(ArrayLength(onClass), 2);
    EXPECT_EQ(static_cast<svc::Note*>(ArrayGetReference(onClass, 0))->value, 5);  // its constructor ran
    EXPECT_EQ(static_cast<svc::Note*>(ArrayGetReference(onClass, 1))->value, 12);
    Array* onMethod = MethodGetAttributeObjects(ClassGetMethodFromName(funcs, "Triple", 1));
    ASSERT_EQ(ArrayLength(onMethod), 1);
    EXPECT_EQ(static_cast<svc::Note*>(ArrayGetReference(onMethod, 0))->value, 30);
    EXPECT_EQ(ArrayLength(MethodGetAttributeObjects(ClassGetMethodFromName(funcs, "Take", 1))), 0);
    EXPECT_TRUE(ClassHasAttribute(funcs, ClassFromName(image, "Svc", "Note")));
    // A null class raises in this query, whereas ClassGetCustomAttributes answers it with null.
    EXPECT_EQ(fixture::ClassNameOf(Raised([] { ClassGetAttributeObjects(nullptr); })), "System.ArgumentNullException");
}

TEST_F(RuntimeTest, CustomAttributeQueryFiltersByClassAndWalksTheBases) {
    EnsureServicesImage();
    Image* image = AssemblyOpen(DomainGet(), "Services.dll");
    Class* note = ClassFromName(image, "Svc", "Note");
    Class* child = ClassFromName(image, "Svc", "Child");
    // The cast holds only for arrays whose elements are all Note or derived from it, so use this
    // on results filtered by that class.
    auto values = [](Array* a) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < ArrayLength(a); ++i) out.push_back(static_cast<svc::Note*>(ArrayGetReference(a, i))->value);
        return out;
    };
    // The count runs for the whole process and is never reset, so the checks compare against its
    // value at this point.
    int tagsBefore = svc::Tag::constructed;
    Array* own = ClassGetCustomAttributes(child, note, false);
    EXPECT_EQ(ArrayGetElementClass(own), note);
    EXPECT_EQ(values(own), (std::vector<int32_t>{40}));  // a derived attribute class matches
    // The attributes of the class itself come first, then those of its base: 40 from Child, then 5
    // and 12 from Funcs.
    EXPECT_EQ(values(ClassGetCustomAttributes(child, note, true)), (std::vector<int32_t>{40, 5, 12}));
    EXPECT_EQ(svc::Tag::constructed, tagsBefore);  // only matching attributes are made
    // A null filter takes every attribute. Both of Child are made, which includes the Tag, so its
    // count rises by exactly one.
    EXPECT_EQ(ArrayLength(ClassGetCustomAttributes(child, nullptr, false)), 2);
    EXPECT_EQ(svc::Tag::constructed, tagsBefore + 1);

    // A query without a match gives an empty array, so the caller can loop over it directly. Null
    // comes back only when the class itself is null.
    Array* none = ClassGetCustomAttributes(ClassFromName(image, "Svc", "Funcs"), ClassFromName(image, "Svc", "Tag"), true);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ArrayLength(none), 0);
    EXPECT_EQ(ClassGetCustomAttributes(nullptr, note, true), nullptr);
    // Objects are made anew for each query.
    EXPECT_NE(ArrayGetReference(ClassGetCustomAttributes(child, note, false), 0), ArrayGetReference(own, 0));
}

TEST_F(RuntimeTest, ExceptionsCarryAResultCode) {
    Exception* e = ExceptionFromName(GetCorlib(), "System", "InvalidOperationException", "x");
    EXPECT_EQ(e->get_HResult(), Exception::kDefaultHResult);
    Field* field = ClassGetFieldFromName(ObjectGetClass(e), "_HResult");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(TypeGetKind(FieldGetType(field)), kTypeI4);
    e->set_HResult(-5);
    Object* exception = nullptr;
    // The code was set from C++ and is read back through the managed property getter, so both ways
    // must reach the same stored value.
    Object* boxed = MethodInvoke(PropertyGetGetMethod(ClassGetPropertyFromName(ObjectGetClass(e), "HResult")), e, nullptr,
                                 &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(boxed)), -5);
}

namespace {
int32_t Twice(int32_t v) { return 2 * v; }
int32_t AddBoth(int32_t a, int32_t b) { return a + b; }
// With constinit these objects are built at compile time and hold little more than a name. The
// functions are registered later, while the test runs, so the address has to be looked up after
// that and not at start-up.
constinit InternalCall<int32_t(int32_t)> s_Fits{"Svc.Funcs::Twice(System.Int32)"};
constinit InternalCall<int32_t(int32_t)> s_OtherParameterList{"Svc.Funcs::Twice(System.Int64)"};
// The name belongs to a function taking two integers and returning one. This binding declares
// another result type and parameter count, so it must not be bound.
constinit InternalCall<float(int32_t)> s_OtherResult{"Svc.Funcs::Add(System.Int32)"};
constinit InternalCall<int64_t(int64_t, int64_t)> s_Untyped{"Svc.Funcs::Untyped(System.Int64,System.Int64)"};
}  // namespace

TEST_F(RuntimeTest, ATypedBindingOfAnotherSignatureIsMissing) {
    // Functions are registered without a parameter list, while the bindings above carry one. The
    // match is made on the part before the parenthesis.
    AddInternalCall("Svc.Funcs::Twice", &Twice);
    AddInternalCall("Svc.Funcs::Add", &AddBoth);
    EXPECT_EQ(s_Fits(4), 8);
    EXPECT_EQ(s_OtherParameterList(5), 10);  // the name's parameter list is not compared
    // The second round shows that a failed call leaves the binding unresolved and raises again,
    // with no half-bound state in between.
    for (int i = 0; i < 2; ++i) {
        Object* e = Raised([] { s_OtherResult(1); });
        EXPECT_EQ(fixture::ClassNameOf(e), "System.MissingMethodException");
        EXPECT_EQ(fixture::MessageOf(e), "Svc.Funcs::Add(System.Int32)");
        EXPECT_FALSE(s_OtherResult.IsResolved());
    }
    bool mismatch = false;
    // The flag separates a function that exists with another signature from one that was never
    // registered, as both give null. It is also written on success: the next call turns it from
    // true back to false.
    EXPECT_EQ(ResolveInternalCall("Svc.Funcs::Add()", InternalCallSignature<float(int32_t)>(), &mismatch), nullptr);
    EXPECT_TRUE(mismatch);
    EXPECT_NE(ResolveInternalCall("Svc.Funcs::Add()", InternalCallSignature<int32_t(int32_t, int32_t)>(), &mismatch),
              nullptr);
    EXPECT_FALSE(mismatch);
    // The untyped look-up and an untyped registration check nothing.
    EXPECT_NE(ResolveInternalCall("Svc.Funcs::Add()"), nullptr);
    // Cast to a plain pointer, the function carries no signature, so a later look-up has nothing
    // to compare and succeeds by name alone.
    AddInternalCall("Svc.Funcs::Untyped", reinterpret_cast<const void*>(&AddBoth));
    EXPECT_TRUE(s_Untyped.IsResolved() || ResolveInternalCall("Svc.Funcs::Untyped") != nullptr);
    // Signatures follow how values cross: pointers alike, integers and enums by size.
    EXPECT_STREQ(InternalCallSignature<void(Object*, int32_t*, fixture::PlayMode)>(), "vpp4");
    // The first character is the result and the rest are the parameters in order. The array view
    // counts as a pointer, bool is b, double is d, int64 is 8 and uint16 is 2. Signed and unsigned
    // integers of one size look the same, so a mix-up between them is not detected.
    EXPECT_STREQ(InternalCallSignature<ArrayOf<int32_t>(bool, double, int64_t, uint16_t)>(), "pbd82");
}
