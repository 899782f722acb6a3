// Invocation, exceptions, internal calls, delegates and atomics.
#include "tests/platform/scriptruntime/TestClasses.h"

#include "platform/scriptruntime/ScriptInternalCall.h"

#include <thread>

using namespace script;
using fixture::RuntimeTest;

namespace {

// Exercises the runtime's call paths: invoking methods through metadata, raising and catching
// managed exceptions, binding internal calls, delegates, and atomic pointer exchange. Most tests
// look up a class and a method, pass an array of argument pointers to MethodInvoke, then read the
// boxed result with Unbox and check the exception out-value. The small functions below are
// registered under names by the internal-call test, and the static slots look those names up when
// called. Slots and the call counter live for the whole process, so their state carries over from
// one test run to the next.
float GetSpeed(fixture::Player* p) { return p->speed; }
int32_t Multiply(int32_t a, int32_t b) { return a * b; }
// Not reset anywhere, so a test must compare against a value read beforehand rather than an
// absolute count.
int32_t g_RaisingCalls = 0;
void RaisingBinding() {
    // Counted before the raise, because RaiseCorlib leaves by exception and nothing after it would
    // run.
    ++g_RaisingCalls;
    RaiseCorlib("System", "ArgumentException", "bad argument");
}

// The slot name carries a parameter list while the registration does not, so resolving it depends
// on the fallback to the name cut before the parenthesis. Being constinit, the slot is built
// without running code at start-up and can exist before any binding is registered.
constinit InternalCall<float(fixture::Player*)> s_GetSpeed{"Test.Player::get_speed()"};
constinit InternalCall<int32_t(int32_t, int32_t)> s_Nested{"Test.Outer/Inner::Multiply(System.Int32,System.Int32)"};
// No test here registers this name, under either its full or its cut form, so each call must
// raise.
constinit InternalCall<void()> s_Missing{"Test.Player::Missing(System.Single)"};
constinit InternalCall<void()> s_Raising{"Test.Player::Raising()"};

}  // namespace

TEST_F(RuntimeTest, InvokesWithArgumentsByAddressAndBoxesResults) {
    Class* player = GameClass("", "Player");
    auto* p = static_cast<fixture::Player*>(ObjectNew(player));
    p->speed = 1.5f;

    Object* exception = nullptr;
    // A void method gives a null result, so null alone does not mean failure; the exception
    // out-value has to be checked as well.
    EXPECT_EQ(MethodInvoke(ClassGetMethodFromName(player, "Update", 0), p, nullptr, &exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(p->updates, 1);
    EXPECT_EQ(p->position.x, 1.5f);

    float dx = 0.5f;
    int32_t times = 4;
    // Each entry is the address of a value, not the value itself, and the pointed-to type must
    // match the parameter: a float, then a 32-bit integer.
    void* args[] = {&dx, &times};
    Object* r = MethodInvoke(ClassGetMethodFromName(player, "Move", 2), p, args, &exception);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ObjectGetClass(r), ClassFromName(GetCorlib(), "System", "Single"));
    // 3.5 is the x of 1.5 left by Update plus 0.5 * 4, so arguments that arrive swapped or misread
    // give another number.
    EXPECT_EQ(*static_cast<float*>(Unbox(r)), 3.5f);

    // Twelve arguments to a static method; the target is ignored.
    int32_t values[12];
    // Twelve integers are more than the usual 64-bit calling conventions pass in registers, so
    // some of them must travel on the stack.
    void* twelve[12];
    for (int i = 0; i < 12; ++i) {
        values[i] = i + 1;
        twelve[i] = &values[i];
    }
    r = MethodInvoke(ClassGetMethodFromName(player, "Sum12", 12), nullptr, twelve, &exception);
    ASSERT_NE(r, nullptr);
    // 650 is 1*1 + 2*2 + ... + 12*12; simply adding the values 1 to 12 would give only 78.
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(r)), 650);

    // Value types by address, out parameters, booleans, references.
    fixture::Vector3 set{7, 8, 9};
    void* setArgs[] = {&set};
    MethodInvoke(ClassGetMethodFromName(player, "set_Position", 1), p, setArgs, &exception);
    r = MethodInvoke(ClassGetMethodFromName(player, "get_Position", 0), p, nullptr, &exception);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ObjectGetClass(r), EngineClass("Vector3"));
    EXPECT_EQ(static_cast<fixture::Vector3*>(Unbox(r))->z, 9.0f);
    fixture::Vector3 out{};
    // For a by-reference parameter the entry is the address of the caller's variable, not the
    // address of a pointer to it, so the method writes straight into out.
    void* outArgs[] = {&out};
    MethodInvoke(ClassGetMethodFromName(player, "GetPositionOut", 1), p, outArgs, &exception);
    // 8 is the y stored through set_Position above; the three components differ so that a mixed-up
    // one is noticed.
    EXPECT_EQ(out.y, 8.0f);
    r = MethodInvoke(ClassGetMethodFromName(player, "IsAlive", 0), p, nullptr, &exception);
    EXPECT_FALSE(*static_cast<bool*>(Unbox(r)));
    p->displayName = StringNew("Hero");
    // A reference result comes back as the object itself without a box, so comparing pointers is
    // enough.
    EXPECT_EQ(MethodInvoke(ClassGetMethodFromName(player, "GetName", 0), p, nullptr, &exception), p->displayName);
}

// For a value type the target is the address of the raw value. A boxed object therefore has to go
// through Unbox first, since its own address points at the header and not at the value.
TEST_F(RuntimeTest, InvokesValueTypeMethodsOnAValueAddress) {
    Class* vector3 = EngineClass("Vector3");
    fixture::Vector3 v{1, 2, 3};
    float f = 2;
    void* args[] = {&f};
    Object* exception = nullptr;
    MethodInvoke(ClassGetMethodFromName(vector3, "Scale", 1), &v, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(v.z, 6.0f) << "the value itself changes";
    // The box is made after Scale and so holds 2, 4, 6, which Sum adds up to 12.
    Object* boxed = Box(vector3, &v);
    Object* sum = MethodInvoke(ClassGetMethodFromName(vector3, "Sum", 0), Unbox(boxed), nullptr, &exception);
    EXPECT_EQ(*static_cast<float*>(Unbox(sum)), 12.0f);
}

// One exception variable is reused for every call, so these checks also depend on each call
// overwriting what the previous one left there.
TEST_F(RuntimeTest, CatchesManagedExceptionsAtTheBoundary) {
    Class* player = GameClass("", "Player");
    Object* p = ObjectNew(player);
    Object* exception = nullptr;
    EXPECT_EQ(MethodInvoke(ClassGetMethodFromName(player, "Fail", 0), p, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.InvalidOperationException");
    EXPECT_EQ(fixture::MessageOf(exception), "player failed");

    // A C++ exception of native code is turned into a managed one.
    MethodInvoke(ClassGetMethodFromName(player, "Crash", 0), p, nullptr, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.Exception");
    EXPECT_EQ(fixture::MessageOf(exception), "native failure");

    // An instance method on null, and no method at all.
    MethodInvoke(ClassGetMethodFromName(player, "Update", 0), nullptr, nullptr, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.NullReferenceException");
    MethodInvoke(nullptr, p, nullptr, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.NullReferenceException");
    // Without an out-parameter the exception is still kept from the caller.
    EXPECT_NO_THROW(MethodInvoke(ClassGetMethodFromName(player, "Fail", 0), p, nullptr, nullptr));
    // A later successful call clears the out-value.
    MethodInvoke(ClassGetMethodFromName(player, "Update", 0), p, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(RuntimeTest, MakesAndRaisesTheNamedExceptions) {
    // ExceptionFromName only builds the object and reports an unusable name by returning null; the
    // Raise functions further down are the ones that throw.
    Exception* e = ExceptionFromName(GetCorlib(), "System", "InvalidOperationException", "text");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(fixture::MessageOf(e), "text");
    EXPECT_EQ(ExceptionFromName(GetCorlib(), "System", "NoSuchException", "x"), nullptr);
    EXPECT_EQ(ExceptionFromName(GetCorlib(), "System", "String", "x"), nullptr) << "not an exception class";
    Exception* argNull = ArgumentNullExceptionNew("target");
    EXPECT_EQ(fixture::ClassNameOf(argNull), "System.ArgumentNullException");
    // StringToCString hands over a malloc'd copy, which the caller must release with free.
    char* param = StringToCString(static_cast<ArgumentException*>(argNull)->m_ParamName);
    EXPECT_STREQ(param, "target");
    std::free(param);

    // The raise member is a plain function pointer, so the lambdas in the table cannot capture
    // anything.
    struct Case {
        void (*raise)();
        const char* className;
        const char* message;
    };
    // The last row raises null: what arrives is a NullReferenceException with an empty message,
    // not a ManagedException without an object.
    const Case cases[] = {
        {[] { RaiseNullReference("(null)"); }, "System.NullReferenceException", "(null)"},
        {[] { RaiseIndexOutOfRange(); }, "System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
        {[] { RaiseMissingMethod("A.B::C()"); }, "System.MissingMethodException", "A.B::C()"},
        {[] { RaiseMarshalDirective("Cannot marshal field 'hit' of type 'DepthEntry'."); },
         "System.Runtime.InteropServices.MarshalDirectiveException", "Cannot marshal field 'hit' of type 'DepthEntry'."},
        {[] { RaiseCorlib("System", "ArgumentOutOfRangeException", "range"); }, "System.ArgumentOutOfRangeException", "range"},
        {[] { Raise(nullptr); }, "System.NullReferenceException", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        try {
            c.raise();
            // Reached only if the raise returned. ADD_FAILURE records the problem without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "raise returned";
        } catch (const ManagedException& ex) {
            // ManagedException is the C++ carrier; the managed object with the class and message
            // is its object member.
            EXPECT_EQ(fixture::ClassNameOf(ex.object), c.className);
            EXPECT_EQ(fixture::MessageOf(ex.object), c.message);
        }
    }
    // Exception classes answer their message through their property getter.
    Class* exceptionClass = ClassFromName(GetCorlib(), "System", "Exception");
    Method* getMessage = PropertyGetGetMethod(ClassGetPropertyFromName(exceptionClass, "Message"));
    // The getter must return the very string stored in m_Message, as the pointers are compared and
    // not the text.
    EXPECT_EQ(MethodInvoke(getMessage, e, nullptr, nullptr), e->m_Message);
}

TEST_F(RuntimeTest, ResolvesInternalCallsByFullNameThenByCutName) {
    // Registrations outlive the runtime, so adding this again also undoes the replacement that an
    // earlier run of this test left behind.
    AddInternalCall("Test.Player::get_speed", &GetSpeed);
    AddInternalCall("Test.Outer/Inner::Multiply", &Multiply);
    AddInternalCall("Test.Exact::Call(System.Int32)", &Multiply);
    AddInternalCall("Test.Player::Raising", &RaisingBinding);
    EXPECT_EQ(ResolveInternalCall("Test.Player::get_speed()"), reinterpret_cast<const void*>(&GetSpeed));
    EXPECT_EQ(ResolveInternalCall("Test.Player::get_speed"), reinterpret_cast<const void*>(&GetSpeed));
    EXPECT_EQ(ResolveInternalCall("Test.Exact::Call(System.Int32)"), reinterpret_cast<const void*>(&Multiply));
    // Cutting works in one direction only: a name asked for without parameters does not find an
    // entry registered with them.
    EXPECT_EQ(ResolveInternalCall("Test.Exact::Call"), nullptr);
    // The cut name must match in full: "get_speedy()" is cut to "get_speedy", which is not the
    // registered "get_speed".
    EXPECT_EQ(ResolveInternalCall("Test.Player::get_speedy()"), nullptr);
    EXPECT_EQ(ResolveInternalCall(nullptr), nullptr);

    auto* p = static_cast<fixture::Player*>(ObjectNew(GameClass("", "Player")));
    p->speed = 4.0f;
    // The first call performs the lookup and keeps the pointer in the slot, which is why
    // IsResolved holds afterwards.
    EXPECT_EQ(s_GetSpeed(p), 4.0f);
    EXPECT_TRUE(s_GetSpeed.IsResolved());
    EXPECT_EQ(s_Nested(6, 7), 42);
    // Once resolved the slot is not looked up again: a new registration under
    // the same name is not seen by it.
    float (*replacement)(fixture::Player*) = [](fixture::Player*) { return -1.0f; };
    AddInternalCall("Test.Player::get_speed", replacement);
    EXPECT_EQ(s_GetSpeed(p), 4.0f);
    // A direct lookup does see the new binding, so the old answer above comes from the slot's
    // stored pointer and not from the registry.
    EXPECT_EQ(ResolveInternalCall("Test.Player::get_speed()"), reinterpret_cast<const void*>(replacement));

    // A missing binding raises every time, with the full name.
    for (int i = 0; i < 2; ++i) {
        // Two passes show that a failed lookup leaves no usable state behind: the slot stays
        // unresolved and the second call raises in the same way.
        try {
            s_Missing();
            ADD_FAILURE();
        } catch (const ManagedException& e) {
            EXPECT_EQ(fixture::ClassNameOf(e.object), "System.MissingMethodException");
            EXPECT_EQ(fixture::MessageOf(e.object), "Test.Player::Missing(System.Single)");
        }
        EXPECT_FALSE(s_Missing.IsResolved());
    }
    // A binding's exception passes through the wrapper unchanged.
    int32_t callsBefore = g_RaisingCalls;
    EXPECT_THROW(s_Raising(), ManagedException);
    // Exactly one more call proves that the exception came from the binding itself and not from a
    // failed lookup.
    EXPECT_EQ(g_RaisingCalls, callsBefore + 1);
}

TEST_F(RuntimeTest, DelegatesCrossToAndFromNativeFunctionPointers) {
    Class* binaryOp = EngineClass("BinaryOp");
    ASSERT_NE(binaryOp, nullptr);
    EXPECT_TRUE(ClassDerivesFrom(binaryOp, ClassFromName(GetCorlib(), "System", "MulticastDelegate")));
    // This delegate wraps a bare function pointer and has no managed method, yet it is invoked and
    // combined like the others.
    Delegate* native = DelegateFromFunctionPointer(binaryOp, reinterpret_cast<const void*>(&fixture::NativeAdd));
    int32_t a = 20, b = 22;
    void* args[] = {&a, &b};
    Object* exception = nullptr;
    Object* r = DelegateInvoke(native, args, &exception);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(r)), 42);
    EXPECT_EQ(DelegateToFunctionPointer(native), reinterpret_cast<const void*>(&fixture::NativeAdd));

    // A delegate of a static method gives that method's native function.
    Class* player = GameClass("", "Player");
    // Twice is found with one parameter while BinaryOp calls pass two; the delegate is only
    // converted to a pointer here, not invoked.
    Delegate* twice = DelegateNew(binaryOp, nullptr, ClassGetMethodFromName(player, "Twice", 1));
    EXPECT_EQ(DelegateToFunctionPointer(twice), reinterpret_cast<const void*>(&fixture::Player::Twice));
    // An instance method has no native form.
    Object* p = ObjectNew(player);
    // Also used by the combine checks below, where the updates counter of p shows how often it
    // ran.
    Delegate* update = DelegateNew(binaryOp, p, ClassGetMethodFromName(player, "Update", 0));
    try {
        // A plain function pointer has no room for the target object, so the conversion raises
        // instead of dropping it.
        DelegateToFunctionPointer(update);
        ADD_FAILURE();
    } catch (const ManagedException& e) {
        EXPECT_EQ(fixture::ClassNameOf(e.object), "System.NotSupportedException");
    }

    // Combined delegates run in the order added; removal takes the last match.
    Delegate* both = DelegateCombine(DelegateCombine(update, update), native);
    r = DelegateInvoke(both, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<fixture::Player*>(p)->updates, 2);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(r)), 42) << "the last member's result";
    Delegate* less = DelegateRemove(both, update);
    DelegateInvoke(less, args, &exception);
    // One removal took out one of the two equal members, leaving update and native, so this run
    // adds a single update: 2 + 1 = 3.
    EXPECT_EQ(static_cast<fixture::Player*>(p)->updates, 3);
    // Removing the last remaining member gives null, not an empty delegate.
    EXPECT_EQ(DelegateRemove(DelegateRemove(less, native), update), nullptr);
    EXPECT_EQ(DelegateCombine(nullptr, native), native);
    // Removing something that is not in the chain returns the same delegate.
    EXPECT_EQ(DelegateRemove(native, update), native);
    DelegateInvoke(nullptr, args, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.NullReferenceException");
}

// Needs no running runtime, hence no fixture. The parameters are slot, new value, expected value,
// and the result is what the slot held before: a swap took place exactly when that equals the
// expected value.
TEST(ScriptRuntimeAtomics, CompareExchangeSwapsOnlyOnMatch) {
    int x = 0, y = 0, z = 0;
    void* volatile slot = &x;
    EXPECT_EQ(AtomicCompareExchangePointer(&slot, &y, &z), &x);
    EXPECT_EQ(slot, &x);
    EXPECT_EQ(AtomicCompareExchangePointer(&slot, &y, &x), &x);
    EXPECT_EQ(slot, &y);
    // A chain changed from several threads loses no member.
    void* volatile head = nullptr;
    struct Link {
        void* next;
    };
    // Sized once and not resized afterwards, because the chain holds raw pointers into this
    // storage.
    std::vector<Link> links(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills its own block, for example 1000 to 1999 for t = 1, so no two
            // threads write the same link.
            for (int i = t * 1000; i < (t + 1) * 1000; ++i) {
                void* old;
                do {
                    old = __atomic_load_n(&head, __ATOMIC_ACQUIRE);
                    // The link must point at the old head before the exchange publishes it. If
                    // another thread changed the head in between, the exchange returns a different
                    // pointer and the loop retries with a fresh one.
                    links[i].next = old;
                } while (AtomicCompareExchangePointer(&head, &links[i], old) != old);
            }
        });
    // The walk below reads the links without synchronisation, so all writers must have finished
    // first.
    for (auto& t : threads) t.join();
    int count = 0;
    for (void* n = head; n; n = static_cast<Link*>(n)->next) ++count;
    EXPECT_EQ(count, 4000);
}

TEST_F(RuntimeTest, AsynchronousDelegateCallsEndOnce) {
    Class* binaryOp = EngineClass("BinaryOp");
    Delegate* add = DelegateFromFunctionPointer(binaryOp, reinterpret_cast<const void*>(&fixture::NativeAdd));
    static int callbacks;
    // The counter is static so that the callback lambda can use it without a capture, and is
    // therefore reset for each run.
    callbacks = 0;
    Class* asyncCallback = ClassFromName(GetCorlib(), "System", "AsyncCallback");
    // The unary plus turns the lambda into a function pointer, which reinterpret_cast can then
    // convert.
    Delegate* callback = DelegateFromFunctionPointer(asyncCallback, reinterpret_cast<const void*>(+[](Object*) { ++callbacks; }));
    int32_t a = 1, b = 2;
    void* args[] = {&a, &b};
    Object* state = StringNew("state");
    Object* r = DelegateBeginInvoke(add, args, callback, state);
    // The callback has already run when DelegateBeginInvoke returns; the test does not wait for
    // it.
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(ObjectIsInstance(r, ClassFromName(GetCorlib(), "System", "IAsyncResult")));
    Class* rc = ObjectGetClass(r);
    EXPECT_EQ(MethodInvoke(ClassGetMethodFromName(rc, "get_AsyncState", 0), r, nullptr, nullptr), state);
    // Ending the call hands out the stored result, 1 + 2, and uses up the async result: a second
    // end raises.
    Object* result = DelegateEndInvoke(r);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(result)), 3);
    try {
        DelegateEndInvoke(r);
        ADD_FAILURE();
    } catch (const ManagedException& e) {
        EXPECT_EQ(fixture::ClassNameOf(e.object), "System.InvalidOperationException");
        EXPECT_EQ(fixture::MessageOf(e.object), "Cannot call EndInvoke() repeatedly or concurrently on the same AsyncResult!");
    }
    // The call's exception comes out of EndInvoke.
    Class* player = GameClass("", "Player");
    Delegate* fail = DelegateNew(binaryOp, ObjectNew(player), ClassGetMethodFromName(player, "Fail", 0));
    // Callback and state may both be null. The failure does not surface here but is kept until the
    // call is ended.
    Object* failed = DelegateBeginInvoke(fail, args, nullptr, nullptr);
    try {
        DelegateEndInvoke(failed);
        ADD_FAILURE();
    } catch (const ManagedException& e) {
        EXPECT_EQ(fixture::MessageOf(e.object), "player failed");
    }
}
