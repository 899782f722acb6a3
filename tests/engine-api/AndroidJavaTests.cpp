// The Java interop's managed layer on the inert AndroidJNI stubs: no pending
// error is ever raised, argument building and signatures, method lookup's
// signature for CallVoid, disposal, and the general exception of every
// construction that needs a Java class. A few raw calls are recorded by
// fakes that answer as the stubs do; a switch makes Java report a pending
// exception for the guarded layer's own test.

#include <algorithm>
#include <string>
#include <vector>

#include "engine-api/AndroidJava.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using namespace ZazavEngine;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using engine_api_test::Utf8;

// One fake serves both the instance and the static lookup, so the two share this list and cannot
// be told apart in it. Tests read back() for the latest lookup.
std::vector<std::string> g_MethodSignatures; // GetMethodID and GetStaticMethodID
std::vector<void*> g_DeletedGlobal;
std::vector<void*> g_DeletedLocal;
// Stays raised until ExceptionClear reaches its fake or the next SetUp lowers it, so a test can
// also check that the code under test cleared the error.
bool g_Pending = false;
// A marker address that the fakes hand out and the tests compare. It is nonzero because null is
// the answer for no pending exception.
void* const kPendingException = reinterpret_cast<void*>(uintptr_t(0x5000));

// Answers with a null method ID as the stub does, so the signature recorded here is the visible
// result of a lookup.
void FakeGetMethodID(void*, script::String*, script::String* signature, void** out)
{
    g_MethodSignatures.push_back(Utf8(signature));
    *out = nullptr;
}
// Global and local deletions go to separate lists in call order, so releasing a reference through
// the wrong function shows up as a failure.
void FakeDeleteGlobalRef(void* ref)
{
    g_DeletedGlobal.push_back(ref);
}
void FakeDeleteLocalRef(void* ref)
{
    g_DeletedLocal.push_back(ref);
}
void FakeExceptionOccurred(void** out)
{
    *out = g_Pending ? kPendingException : nullptr;
}
void FakeExceptionClear()
{
    g_Pending = false;
}
// Whatever object and method are asked for, the answer is this text, which the pending-exception
// test expects as the error's message.
script::String* FakeCallStringMethod(void*, void*, script::Array*)
{
    return script::StringNew("java.lang.IllegalStateException: boom");
}
// Static string calls give the Java trace. Its leading tab and closing newline matter, because the
// test compares the stored trace exactly.
script::String* FakeCallStaticStringMethod(void*, void*, script::Array*)
{
    return script::StringNew("\tat Foo.bar(Foo.java:1)\n");
}

class AndroidJavaTest : public engine_api_test::EngineApiTest
{
protected:
    // The base SetUp has to run first: it starts the runtime, which registers the real bindings,
    // and the last registration under a name wins. Registered earlier, these fakes would be
    // replaced.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The bindings named with INTERNAL_CALL_ hand their result back through a trailing out
        // pointer, while the string calls return it directly. Each fake has to match that shape,
        // since registration goes by name and does not check the signature.
        const std::string p = "ZazavEngine.AndroidJNI::";
        script::AddInternalCall((p + "INTERNAL_CALL_GetMethodID").c_str(), &FakeGetMethodID);
        script::AddInternalCall((p + "INTERNAL_CALL_GetStaticMethodID").c_str(), &FakeGetMethodID);
        script::AddInternalCall((p + "DeleteGlobalRef").c_str(), &FakeDeleteGlobalRef);
        script::AddInternalCall((p + "DeleteLocalRef").c_str(), &FakeDeleteLocalRef);
        script::AddInternalCall((p + "INTERNAL_CALL_ExceptionOccurred").c_str(), &FakeExceptionOccurred);
        script::AddInternalCall((p + "ExceptionClear").c_str(), &FakeExceptionClear);
        script::AddInternalCall((p + "CallStringMethod").c_str(), &FakeCallStringMethod);
        script::AddInternalCall((p + "CallStaticStringMethod").c_str(), &FakeCallStaticStringMethod);
        // The lists are globals that outlive a test, so without this a test would see the
        // references and signatures of the one before it.
        g_MethodSignatures.clear();
        g_DeletedGlobal.clear();
        g_DeletedLocal.clear();
        g_Pending = false;
    }

    // Builds a System.Object array with the items in the same order. Null items are kept as null
    // elements, which the argument tests rely on.
    script::Array* Objects(std::vector<script::Object*> items)
    {
        script::Array* a =
            script::ArrayNew(script::ClassFromName(script::GetCorlib(), "System", "Object"), int64_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            script::ArraySetReference(a, int32_t(i), items[i]);
        return a;
    }
    // Box receives just an address, so V must have the size of the named System type: Boolean is
    // passed as uint8_t and Char as char16_t.
    template <class V> script::Object* Boxed(const char* name, V value)
    {
        return script::Box(script::ClassFromName(script::GetCorlib(), "System", name), &value);
    }
    // A wrapper as a Java VM would have made it (no constructor runs here).
    template <class T> T* Wrapper(uintptr_t object, uintptr_t klass)
    {
        T* w = NewObject<T>();
        // The two addresses are markers that get compared later. Passing 0 for either one models a
        // wrapper without that reference.
        w->objectRef = reinterpret_cast<void*>(object);
        w->classRef = reinterpret_cast<void*>(klass);
        return w;
    }
    // A jvalue is the JNI union, so the caller has to read the member that fits the argument's
    // kind: i for an Int32, j for an Int64, l for a reference.
    static jvalue At(script::Array* values, int32_t i)
    {
        return *static_cast<jvalue*>(script::ArrayElementAddress(values, i, sizeof(jvalue)));
    }
    static std::string Signature(script::Object* o) { return Utf8(AndroidJNIHelperInternal::JniSignatureOf(o)); }
};

TEST_F(AndroidJavaTest, OnTheStubsNothingIsPendingAndLookupsGiveZero)
{
    // Raised gives back the exception object, or null when the call ends normally.
    EXPECT_EQ(Raised([] { AndroidJNIGuarded::RaisePendingJavaError(); }), nullptr);
    EXPECT_EQ(AndroidJNIGuarded::FindClass("java/lang/String"), nullptr);
    EXPECT_EQ(AndroidJNIHelper::FindMethodId(nullptr, script::StringNew("run"), script::StringNew("()V"), false),
              nullptr);
    EXPECT_EQ(AndroidJNI::GetArrayLength(nullptr), 0);
    EXPECT_EQ(AndroidJNI::GetStringUTFChars(nullptr), nullptr);
    // Typed results through the managed wrappers: zero, null or false.
    void* const any = reinterpret_cast<void*>(uintptr_t(0x77));
    // The handles are nonzero, so the zero results below are the stubs' answers and not the effect
    // of a null object or method.
    EXPECT_EQ(AndroidJNI::CallIntMethod(any, any, nullptr), 0);
    EXPECT_EQ(AndroidJNI::CallStaticBooleanMethod(any, any, nullptr), 0);
    EXPECT_EQ(AndroidJNI::CallDoubleMethod(any, any, nullptr), 0.0);
    EXPECT_EQ(AndroidJNI::CallStaticLongMethod(any, any, nullptr), 0);
    EXPECT_EQ(AndroidJNI::CallObjectMethod(any, any, nullptr), nullptr);
    EXPECT_EQ(AndroidJNI::FromIntArray(any), nullptr);
    EXPECT_EQ(AndroidJNI::FromDoubleArray(any), nullptr);
}

TEST_F(AndroidJavaTest, APendingJavaExceptionBecomesAnAndroidJavaError)
{
    g_Pending = true;
    // The raise turns 0x5000 into a managed error: the instance string call supplies the message
    // and the static one the Java trace, which is kept in javaTrace.
    script::Object* e = Raised([] { AndroidJNIGuarded::RaisePendingJavaError(); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassNameOf(e), "ZazavEngine.AndroidJavaError");
    EXPECT_EQ(MessageOf(e), "java.lang.IllegalStateException: boom");
    auto* error = static_cast<AndroidJavaError*>(e);
    EXPECT_EQ(Utf8(error->javaTrace), "\tat Foo.bar(Foo.java:1)\n");
    // A match of rfind at position 0 is a prefix test: the stack trace has to begin with the Java
    // trace, and whatever follows it is left open.
    EXPECT_EQ(Utf8(error->get_StackTrace()).rfind("\tat Foo.bar(Foo.java:1)\n", 0), 0u);
    EXPECT_FALSE(g_Pending); // cleared
    // The exception's local reference is released (the classes are 0 here).
    EXPECT_NE(std::find(g_DeletedLocal.begin(), g_DeletedLocal.end(), kPendingException), g_DeletedLocal.end());
    // A guarded call reports it too, after the call itself.
    g_Pending = true;
    // The flag had to be raised again because the first report cleared it. The lookup itself has
    // no error of its own here, so the exception comes from the check that follows it.
    EXPECT_EQ(ClassNameOf(Raised([] { AndroidJNIGuarded::FindClass("x"); })), "ZazavEngine.AndroidJavaError");
}

TEST_F(AndroidJavaTest, ArgumentsBecomeJniValues)
{
    AndroidJavaType* type = Wrapper<AndroidJavaType>(0x100, 0x200);
    AndroidJavaInstance* instance = Wrapper<AndroidJavaInstance>(0x300, 0x400);
    script::Array* args =
        Objects({nullptr, Boxed<int32_t>("Int32", -7), Boxed<uint32_t>("UInt32", 0xFFFFFFFFu),
                 Boxed<double>("Double", 2.5), Boxed<uint8_t>("Boolean", 1), Boxed<char16_t>("Char", u'Z'),
                 Boxed<int64_t>("Int64", -1), type, instance, script::StringNew("text")});
    // Value i belongs to argument i, nulls included, so ten arguments give ten values.
    script::Array* values = AndroidJNIHelper::BuildJniArguments(args);
    ASSERT_EQ(script::ArrayLength(values), 10);
    EXPECT_EQ(At(values, 0).l, nullptr);
    EXPECT_EQ(At(values, 1).i, -7);
    EXPECT_EQ(At(values, 2).j, 0); // an unsigned value has no JNI kind: zero
    EXPECT_EQ(At(values, 3).d, 2.5);
    // The mask compares the low byte alone, the part that holds a JNI boolean.
    EXPECT_EQ(At(values, 4).z & 0xFF, 1);
    EXPECT_EQ(At(values, 5).c, u'Z');
    EXPECT_EQ(At(values, 6).j, -1);
    EXPECT_EQ(At(values, 7).l, reinterpret_cast<void*>(0x200)); // a type passes its class
    EXPECT_EQ(At(values, 8).l, reinterpret_cast<void*>(0x300)); // an instance its object
    EXPECT_EQ(At(values, 9).l, nullptr);                        // the stub's Java string

    // Only strings, arrays, proxies and tasks hold local references to give back.
    g_DeletedLocal.clear();
    // The arguments are passed along with the values because their kinds decide which values are
    // local references. Values 7 and 8 are nonzero, yet 0x200 and 0x300 still belong to the
    // wrappers and must not be deleted here.
    AndroidJNIHelper::ReleaseJniArguments(args, values);
    EXPECT_TRUE(g_DeletedLocal.empty()); // the one string reference is 0: nothing to delete

    // An AndroidJNI object serves as an example of a class with no conversion to a JNI value; it
    // raises instead of being passed as zero like the unsigned number.
    EXPECT_EQ(ClassNameOf(Raised([&] { AndroidJNIHelper::BuildJniArguments(Objects({NewObject<AndroidJNI>()})); })),
              "System.Exception");
}

TEST_F(AndroidJavaTest, ArraysToJava)
{
    script::Array* ints = script::ArrayNew(script::ClassFromName(script::GetCorlib(), "System", "Int32"), 3);
    EXPECT_EQ(AndroidJNIHelperInternal::ToJavaArray(ints), nullptr); // the stub's array
    script::Array* instances = script::ArrayNew(script::ClassOf<AndroidJavaInstance>(), 2);
    // Element 1 stays null, so the conversion has to accept a null element beside a filled one.
    script::ArraySetReference(instances, 0, Wrapper<AndroidJavaInstance>(0x1, 0x2));
    EXPECT_EQ(Raised([&] { AndroidJNIHelperInternal::ToJavaArray(instances); }), nullptr);
    // Only the exact AndroidJavaInstance element type is accepted.
    script::Array* types = script::ArrayNew(script::ClassOf<AndroidJavaType>(), 1);
    EXPECT_EQ(ClassNameOf(Raised([&] { AndroidJNIHelperInternal::ToJavaArray(types); })), "System.Exception");
}

TEST_F(AndroidJavaTest, Signatures)
{
    script::Class* intClass = script::ClassFromName(script::GetCorlib(), "System", "Int32");
    EXPECT_EQ(Signature(nullptr), "Ljava/lang/Object;");
    EXPECT_EQ(Signature(Boxed<int32_t>("Int32", 1)), "I");
    // An unsigned type gives an empty signature without raising, in contrast to the unsupported
    // object further down.
    EXPECT_EQ(Signature(Boxed<uint16_t>("UInt16", 1)), "");
    EXPECT_EQ(Signature(script::StringNew("s")), "Ljava/lang/String;");
    EXPECT_EQ(Signature(script::ArrayNew(intClass, 2)), "[I");
    // A System.Type argument is described by the type it stands for, so the type of int[] gives
    // the same text as an int[] object.
    EXPECT_EQ(Signature(script::ClassGetSystemType(script::ClassGetArrayClass(intClass))), "[I");
    EXPECT_EQ(Signature(script::ClassGetSystemType(script::ClassOf<AndroidJavaType>())), "Ljava/lang/Class;");
    EXPECT_EQ(Signature(script::ClassGetSystemType(script::ClassOf<AndroidJavaInstance>())), "Ljava/lang/Object;");
    // An array whose element class is int[] is an int[][]; nested arrays are refused.
    script::Array* twoDimensions = script::ArrayNew(script::ClassGetArrayClass(intClass), 1);
    EXPECT_EQ(ClassNameOf(Raised([&] { Signature(twoDimensions); })), "System.Exception");
    EXPECT_EQ(ClassNameOf(Raised([&] { Signature(NewObject<AndroidJNI>()); })), "System.Exception");
    // The parts are joined in argument order without separators: I, then the string's class, then
    // Object for the null, closed by V for a void result.
    EXPECT_EQ(Utf8(AndroidJNIHelperInternal::JniSignatureOfArguments(
                  Objects({Boxed<int32_t>("Int32", 1), script::StringNew("s"), nullptr}))),
              "(ILjava/lang/String;Ljava/lang/Object;)V");
}

TEST_F(AndroidJavaTest, CallVoidWithNullArgumentsLooksForOneObject)
{
    AndroidJavaInstance* instance = Wrapper<AndroidJavaInstance>(0x300, 0x400);
    // A null argument array counts as one null argument, not as an empty list, so the lookup asks
    // for (Ljava/lang/Object;)V and not ()V.
    EXPECT_EQ(Raised([&] { instance->CallVoid(script::StringNew("run"), nullptr); }), nullptr);
    // Has to stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(g_MethodSignatures.empty());
    EXPECT_EQ(g_MethodSignatures.back(), "(Ljava/lang/Object;)V");
    instance->CallStaticVoid(script::StringNew("run"), Objects({Boxed<int32_t>("Int32", 3)}));
    EXPECT_EQ(g_MethodSignatures.back(), "(I)V");
}

TEST_F(AndroidJavaTest, DisposingTwiceDeletesTheReferencesOnce)
{
    AndroidJavaInstance* instance = Wrapper<AndroidJavaInstance>(0x300, 0x400);
    // The first Dispose deletes the object reference 0x300 and then the class reference 0x400. The
    // second Dispose and the direct Finalize must add nothing to the list.
    instance->Dispose();
    instance->Dispose();
    instance->Finalize();
    EXPECT_EQ(g_DeletedGlobal, (std::vector<void*>{reinterpret_cast<void*>(0x300), reinterpret_cast<void*>(0x400)}));
    EXPECT_TRUE(instance->IsFinalizerSuppressed());
    // A class wrapper has no object reference to delete.
    g_DeletedGlobal.clear();
    // With an object reference of 0, the class reference is the single deletion.
    Wrapper<AndroidJavaType>(0, 0x200)->Dispose();
    EXPECT_EQ(g_DeletedGlobal, (std::vector<void*>{reinterpret_cast<void*>(0x200)}));
}

TEST_F(AndroidJavaTest, ConstructionsThatNeedAClassEndInTheGeneralException)
{
    auto* instance = NewObject<AndroidJavaInstance>();
    // The class lookup gives null on the stubs, so construction by name cannot finish and raises.
    EXPECT_EQ(ClassNameOf(Raised([&] { instance->ConstructFromClassName(script::StringNew("java/lang/String")); })),
              "System.Exception");
    EXPECT_EQ(ClassNameOf(Raised([&] { NewObject<AndroidJavaInstance>()->ConstructFromObjectRef(nullptr); })),
              "System.Exception");
    EXPECT_EQ(ClassNameOf(Raised([&] { NewObject<AndroidJavaProxy>()->ConstructFromName(script::StringNew("a/B")); })),
              "System.Exception");
    EXPECT_EQ(ClassNameOf(Raised([&] { AndroidJNIHelper::WrapJavaTask(nullptr); })), "System.Exception");
    auto* proxy = NewObject<AndroidJavaProxy>();
    // Unlike the constructions above, creating the Java side of a proxy reports failure by
    // returning null.
    EXPECT_EQ(AndroidJNIHelper::CreateJavaProxy(proxy), nullptr);
}

TEST_F(AndroidJavaTest, AHandedOverLocalReferenceIsReleasedWhateverHappens)
{
    void* local = reinterpret_cast<void*>(0x500);
    NewObject<AndroidJavaType>()->ConstructFromLocalRef(local, true);
    // Comparing the whole list demands exactly one deletion, that of the handed-over reference.
    EXPECT_EQ(g_DeletedLocal, (std::vector<void*>{local}));
    g_DeletedLocal.clear();
    // The object's class comes back as zero on the stubs; the local
    // reference still goes.
    NewObject<AndroidJavaInstance>()->ConstructFromLocalRef(local, false);
    // Counting this one reference leaves room for other deletions on the way, while a double
    // release would give 2 and fail.
    EXPECT_EQ(std::count(g_DeletedLocal.begin(), g_DeletedLocal.end(), local), 1);
    g_DeletedLocal.clear();
    EXPECT_EQ(ClassNameOf(Raised([&] { NewObject<AndroidJavaInstance>()->ConstructFromLocalRef(nullptr, false); })),
              "System.Exception");
    EXPECT_TRUE(g_DeletedLocal.empty()) << "a zero reference has nothing to release";
}
} // namespace
