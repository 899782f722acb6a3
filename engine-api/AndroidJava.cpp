/*
 * Lets scripts create and call Java objects through JNI. Raw calls turn out-parameters into return
 * values, and the guarded layer above them turns a pending Java exception into a managed
 * AndroidJavaError. Wrapper objects hold global references to a Java object and its class. A call
 * on a wrapper derives a signature from the arguments, finds the method ID, converts the arguments
 * to jvalues, invokes the method and releases the references the conversion made. Method lookup
 * first initializes AndroidJavaLookup, whose static constructor fills the Java support class and
 * the method IDs shared from then on.
 */
#include "engine-api/AndroidJava.h"

#include <cstring>
#include <string>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptReflection.h"

namespace ZazavEngine
{
// Nonzero makes ConstructFromClassName log each class name it is given.
int32_t AndroidJavaInstance::traceEnabled = 0;
// Filled on first use by ClassOfClasses and kept from then on.
AndroidJavaType* AndroidJavaInstance::classOfClasses = nullptr;

namespace
{
const char kObjectSignature[] = "Ljava/lang/Object;";
const char kStringSignature[] = "Ljava/lang/String;";
const char kLookupClass[] = "com/zazav/interop/MethodLookup";
const char kRunnableInterface[] = "java/lang/Runnable";
const char kNullReference[] = "The Java reference is zero: no Java object or class to wrap.";

// Raises the plain System.Exception of the core library, for errors that have no type of their
// own.
[[noreturn]] void RaiseGeneral(const std::string& message)
{
    script::RaiseCorlib("System", "Exception", message.c_str());
}

script::Class* Corlib(const char* name)
{
    return script::ClassFromName(script::GetCorlib(), "System", name);
}

// Searches the image that holds AndroidJNI. Callers have to expect null for a class that is not
// there.
script::Class* Engine(const char* name)
{
    return script::ClassFromName(script::ClassGetImage(script::detail::ClassOfImpl<AndroidJNI>()), "ZazavEngine", name);
}

std::string NameOf(script::Class* klass)
{
    return std::string(script::ClassGetNamespace(klass)) + "." + script::ClassGetName(klass);
}

// The JNI code of a primitive class; null for one the interop does not pass.
const char* PrimitiveCode(script::Class* klass)
{
    // The codes are JNI's own, hence Z for boolean and J for a 64-bit integer. Signed bytes and
    // the unsigned types are not listed, so each caller must decide what null means for it.
    static const struct
    {
        const char* name;
        const char* code;
    } kCodes[] = {{"Int32", "I"}, {"Boolean", "Z"}, {"Byte", "B"},   {"Int16", "S"},
                  {"Int64", "J"}, {"Single", "F"},  {"Double", "D"}, {"Char", "C"}};
    for (const auto& c : kCodes)
        if (klass == Corlib(c.name))
            return c.code;
    return nullptr;
}

bool IsPrimitive(script::Class* klass)
{
    return script::ClassIsPrimitive(klass);
}

script::Class* TaskClass()
{
    return Engine("AndroidJavaTask");
}

// A null object or class simply does not match, so a type that could not be found by name never
// claims an argument.
bool Is(script::Object* obj, script::Class* klass)
{
    return obj != nullptr && klass != nullptr && script::ObjectIsInstance(obj, klass);
}

script::Array* NewJvalues(int32_t length)
{
    return script::ArrayNew(script::detail::ClassOfImpl<jvalue>(), length);
}

// The reference points into the managed array, so writing through it fills the argument in place.
jvalue& JvalueAt(script::Array* values, int32_t index)
{
    return *static_cast<jvalue*>(script::ArrayElementAddress(values, index, sizeof(jvalue)));
}
} // namespace

// ---- raw calls ----

#define ZZ_OUT_CALL(call)                                                                                              \
    void* value = nullptr;                                                                                             \
    call;                                                                                                              \
    return value

// The macro sets value to null before the call, so a raw call that writes nothing returns null. It
// ends in a return without a semicolon, which the use supplies, and has to be the last statement
// of the body.
void* AndroidJNI::FindClass(script::String* name)
{
    ZZ_OUT_CALL(s_FindClass(name, &value));
}
void* AndroidJNI::FromReflectedMethod(void* method)
{
    ZZ_OUT_CALL(s_FromReflectedMethod(method, &value));
}
void* AndroidJNI::ExceptionOccurred()
{
    ZZ_OUT_CALL(s_ExceptionOccurred(&value));
}
void* AndroidJNI::NewGlobalRef(void* ref)
{
    ZZ_OUT_CALL(s_NewGlobalRef(ref, &value));
}
void* AndroidJNI::GetObjectClass(void* object)
{
    ZZ_OUT_CALL(s_GetObjectClass(object, &value));
}
void* AndroidJNI::GetMethodID(void* klass, script::String* name, script::String* signature)
{
    ZZ_OUT_CALL(s_GetMethodID(klass, name, signature, &value));
}
void* AndroidJNI::GetStaticMethodID(void* klass, script::String* name, script::String* signature)
{
    ZZ_OUT_CALL(s_GetStaticMethodID(klass, name, signature, &value));
}
void* AndroidJNI::NewStringUTF(script::String* text)
{
    ZZ_OUT_CALL(s_NewStringUTF(text, &value));
}
void* AndroidJNI::CallObjectMethod(void* object, void* method, script::Array* args)
{
    ZZ_OUT_CALL(s_CallObjectMethod(object, method, args, &value));
}
void* AndroidJNI::CallStaticObjectMethod(void* klass, void* method, script::Array* args)
{
    ZZ_OUT_CALL(s_CallStaticObjectMethod(klass, method, args, &value));
}
// Picks the typed conversion by the element type's JNI code. A null array, or an element type
// without a code, matches no case and gives null.
void* AndroidJNI::ToPrimitiveArray(script::Array* array)
{
    void* value = nullptr;
    const char* code = array != nullptr ? PrimitiveCode(script::ArrayGetElementClass(array)) : nullptr;
    switch (code != nullptr ? code[0] : 0)
    {
    case 'Z':
        s_ToBooleanArray(array, &value);
        break;
    case 'B':
        s_ToByteArray(array, &value);
        break;
    case 'C':
        s_ToCharArray(array, &value);
        break;
    case 'S':
        s_ToShortArray(array, &value);
        break;
    case 'I':
        s_ToIntArray(array, &value);
        break;
    case 'J':
        s_ToLongArray(array, &value);
        break;
    case 'F':
        s_ToFloatArray(array, &value);
        break;
    case 'D':
        s_ToDoubleArray(array, &value);
        break;
    }
    return value;
}
void* AndroidJNI::ToObjectArray(script::Array* refs, void* elementClass)
{
    ZZ_OUT_CALL(s_ToObjectArray(refs, elementClass, &value));
}
void* AndroidJNI::NewObjectArray(int32_t length, void* elementClass, void* initial)
{
    ZZ_OUT_CALL(s_NewObjectArray(length, elementClass, initial, &value));
}
#undef ZZ_OUT_CALL

// ---- the guarded layer ----

void AndroidJNIGuarded::RaisePendingJavaError()
{
    void* exception = AndroidJNI::ExceptionOccurred();
    if (exception == nullptr)
        return;
    // JNI allows only a few calls while an exception is pending, so it has to be cleared before
    // the lookups below. The local reference to the exception stays usable after that.
    AndroidJNI::ExceptionClear();
    void* throwable = nullptr;
    void* log = nullptr;
    // Captures by reference, so it sees the values the lookups have assigned by the time it runs.
    auto release = [&]
    {
        AndroidJNI::DeleteLocalRef(exception);
        AndroidJNI::DeleteLocalRef(throwable);
        AndroidJNI::DeleteLocalRef(log);
    };
    try
    {
        // Raw calls are used here because the guarded ones end in this very method and would enter
        // it again.
        throwable = AndroidJNI::FindClass(script::StringNew("java/lang/Throwable"));
        log = AndroidJNI::FindClass(script::StringNew("android/util/Log"));
        void* toString = AndroidJNI::GetMethodID(throwable, script::StringNew("toString"),
                                                 script::StringNew("()Ljava/lang/String;"));
        // Log.getStackTraceString formats the whole Java trace in one static call, so the frames
        // need not be walked here.
        void* trace = AndroidJNI::GetStaticMethodID(log, script::StringNew("getStackTraceString"),
                                                    script::StringNew("(Ljava/lang/Throwable;)Ljava/lang/String;"));
        // The exception's toString gives its class name together with its message, and that
        // becomes the managed message.
        script::String* message = AndroidJNI::CallStringMethod(exception, toString, NewJvalues(0));
        script::Array* args = NewJvalues(1);
        JvalueAt(args, 0).l = exception;
        script::String* javaTrace = AndroidJNI::CallStaticStringMethod(log, trace, args);
        AndroidJavaError* error = AndroidJavaError::New(message, javaTrace);
        release();
        script::Raise(error);
    }
    catch (...)
    {
        release();
        throw;
    }
}

namespace
{
// The raw call, then the check; the check's exception wins over the call's.
template <class F> auto Guarded(F&& call) -> decltype(call())
{
    try
    {
        // A void call has no result to hold across the check, so it needs a branch of its own.
        if constexpr (std::is_void_v<decltype(call())>)
        {
            call();
            AndroidJNIGuarded::RaisePendingJavaError();
        }
        else
        {
            auto result = call();
            // The check comes before the return because a JNI result means nothing while an
            // exception is pending.
            AndroidJNIGuarded::RaisePendingJavaError();
            return result;
        }
    }
    catch (const script::ManagedException&)
    {
        // Looks for a Java exception behind the managed one. If there is one, this line raises it;
        // if not, the original exception goes on unchanged.
        AndroidJNIGuarded::RaisePendingJavaError();
        throw;
    }
}
} // namespace

// Takes the JNI form of the name, with slashes, such as "java/lang/Class". The result is a local
// reference that the caller has to delete.
void* AndroidJNIGuarded::FindClass(const char* name)
{
    return Guarded([&] { return AndroidJNI::FindClass(script::StringNew(name)); });
}
void* AndroidJNIGuarded::FromReflectedMethod(void* method)
{
    return Guarded([&] { return AndroidJNI::FromReflectedMethod(method); });
}
void* AndroidJNIGuarded::GetObjectClass(void* object)
{
    return Guarded([&] { return AndroidJNI::GetObjectClass(object); });
}
// For instance methods; static ones need GetStaticMethodID, since JNI keeps the two lookups apart.
// The signature must match exactly, return type included.
void* AndroidJNIGuarded::GetMethodID(void* klass, const char* name, const char* signature)
{
    return Guarded([&]
                   { return AndroidJNI::GetMethodID(klass, script::StringNew(name), script::StringNew(signature)); });
}
void* AndroidJNIGuarded::GetStaticMethodID(void* klass, const char* name, const char* signature)
{
    return Guarded(
        [&] { return AndroidJNI::GetStaticMethodID(klass, script::StringNew(name), script::StringNew(signature)); });
}
void* AndroidJNIGuarded::NewStringUTF(script::String* text)
{
    return Guarded([&] { return AndroidJNI::NewStringUTF(text); });
}
void* AndroidJNIGuarded::CallObjectMethod(void* object, void* method, script::Array* args)
{
    return Guarded([&] { return AndroidJNI::CallObjectMethod(object, method, args); });
}
void* AndroidJNIGuarded::CallStaticObjectMethod(void* klass, void* method, script::Array* args)
{
    return Guarded([&] { return AndroidJNI::CallStaticObjectMethod(klass, method, args); });
}
void AndroidJNIGuarded::CallVoidMethod(void* object, void* method, script::Array* args)
{
    Guarded([&] { AndroidJNI::CallVoidMethod(object, method, args); });
}
void AndroidJNIGuarded::CallStaticVoidMethod(void* klass, void* method, script::Array* args)
{
    Guarded([&] { AndroidJNI::CallStaticVoidMethod(klass, method, args); });
}
void* AndroidJNIGuarded::ToPrimitiveArray(script::Array* array)
{
    return Guarded([&] { return AndroidJNI::ToPrimitiveArray(array); });
}
void* AndroidJNIGuarded::ToObjectArray(script::Array* refs, void* elementClass)
{
    return Guarded([&] { return AndroidJNI::ToObjectArray(refs, elementClass); });
}
void* AndroidJNIGuarded::NewObjectArray(int32_t length, void* elementClass, void* initial)
{
    return Guarded([&] { return AndroidJNI::NewObjectArray(length, elementClass, initial); });
}
// Ignores null, so cleanup paths can pass a reference that was never obtained. It does not check
// for a Java exception, so it does not raise one over an error already on its way up.
void AndroidJNIGuarded::DeleteLocalRef(void* ref)
{
    if (ref != nullptr)
        AndroidJNI::DeleteLocalRef(ref);
}
// For references made by NewGlobalRef only; JNI requires local ones to go through DeleteLocalRef.
void AndroidJNIGuarded::DeleteGlobalRef(void* ref)
{
    if (ref != nullptr)
        AndroidJNI::DeleteGlobalRef(ref);
}

// ---- the error ----

AndroidJavaError* AndroidJavaError::New(script::String* message, script::String* trace)
{
    // The fields are set directly, so the message and the trace must both be ready before the
    // error is made.
    auto* e = script::New<AndroidJavaError>();
    e->m_Message = message;
    e->javaTrace = trace;
    return e;
}

// Puts the Java frames first and the managed frames after them, since the failure began on the
// Java side. A null trace counts as empty text.
script::String* AndroidJavaError::get_StackTrace()
{
    char* java = script::StringToCString(javaTrace);
    char* managed = script::StringToCString(m_StackTrace);
    std::string text = std::string(java != nullptr ? java : "") + (managed != nullptr ? managed : "");
    std::free(java);
    std::free(managed);
    return script::StringNew(text.c_str());
}

// ---- object and class wrappers ----

AndroidJavaInstance::~AndroidJavaInstance()
{
    // Dispose has released the references already and suppressed the finalizer, so nothing is left
    // to do.
    if (IsFinalizerSuppressed())
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the process.
    try
    {
        Finalize();
    }
    catch (...)
    {
    }
}

// Wraps java.lang.Class, through which other classes are found by name. The cache is set only
// after construction has succeeded, so a failed first attempt is tried again on the next call.
AndroidJavaType* AndroidJavaInstance::ClassOfClasses()
{
    if (classOfClasses == nullptr)
    {
        void* klass = AndroidJNIGuarded::FindClass("java/lang/Class");
        auto* type = script::New<AndroidJavaType>();
        type->ConstructFromClassRef(klass);
        classOfClasses = type;
    }
    return classOfClasses;
}

// Resolves the class with Java's Class.forName and keeps a global reference to it. Names with
// slashes and names with dots are both accepted.
void AndroidJavaInstance::ConstructFromClassName(script::String* className)
{
    char* raw = script::StringToCString(className);
    std::string name = raw != nullptr ? raw : "";
    std::free(raw);
    if (traceEnabled)
    {
        script::Class* debug = Engine("Debug");
        // Debug.Log is found by name at run time. If the class or the method is absent, the trace
        // is skipped, but an exception from Log itself stops the construction.
        script::Method* log = debug != nullptr ? script::ClassGetMethodFromName(debug, "Log", 1) : nullptr;
        if (log != nullptr)
        {
            script::Object* message = script::StringNew(("AndroidJavaInstance: " + name).c_str());
            void* args[] = {message};
            script::Object* exception = nullptr;
            script::MethodInvoke(log, nullptr, args, &exception);
            if (exception != nullptr)
                script::Raise(exception);
        }
    }
    // Class.forName expects the dotted form, so "android/util/Log" becomes "android.util.Log".
    for (char& c : name)
        if (c == '/')
            c = '.';
    // Class.forName through the class of classes, as a temporary wrapper.
    AndroidJavaType* classes = ClassOfClasses();
    // The signature is written out because the one derived from arguments always ends in V, while
    // forName returns a Class.
    void* forName = AndroidJNIHelper::FindMethodId(classes->classRef, script::StringNew("forName"),
                                                   script::StringNew("(Ljava/lang/String;)Ljava/lang/Class;"), true);
    script::Array* args = NewJvalues(1);
    // The name is a new local reference held in the argument slot, and both paths below delete it.
    JvalueAt(args, 0).l = AndroidJNIGuarded::NewStringUTF(script::StringNew(name.c_str()));
    void* found = nullptr;
    try
    {
        found = AndroidJNIGuarded::CallStaticObjectMethod(classes->classRef, forName, args);
    }
    catch (...)
    {
        AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 0).l);
        throw;
    }
    AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 0).l);
    try
    {
        // The wrapper takes its own global reference, so the local one is deleted whether this
        // succeeds or raises. A null class raises here.
        ConstructFromClassRef(found);
    }
    catch (...)
    {
        AndroidJNIGuarded::DeleteLocalRef(found);
        throw;
    }
    AndroidJNIGuarded::DeleteLocalRef(found);
}

// Leaves objectRef null: the wrapper then stands for the class itself, and only static calls have
// a target.
void AndroidJavaInstance::ConstructFromClassRef(void* klass)
{
    if (klass == nullptr)
        RaiseGeneral(kNullReference);
    // A local reference ends with the native call that made it and belongs to one thread. A global
    // one lasts until it is deleted, which a wrapper needs.
    classRef = AndroidJNI::NewGlobalRef(klass);
    objectRef = nullptr;
}

// The class is asked from the object, so classRef is its runtime class and not a declared base
// type or interface.
void AndroidJavaInstance::ConstructFromObjectRef(void* object)
{
    if (object == nullptr)
        RaiseGeneral(kNullReference);
    void* klass = AndroidJNIGuarded::GetObjectClass(object);
    objectRef = AndroidJNI::NewGlobalRef(object);
    classRef = AndroidJNI::NewGlobalRef(klass);
    AndroidJNI::DeleteLocalRef(klass);
}

// Takes over the local reference: it is deleted on success and on failure, so the caller must not
// use or delete it afterwards.
void AndroidJavaInstance::ConstructFromLocalRef(void* local, bool isClass)
{
    try
    {
        if (isClass)
            ConstructFromClassRef(local);
        else
            ConstructFromObjectRef(local);
    }
    catch (...)
    {
        AndroidJNIGuarded::DeleteLocalRef(local);
        throw;
    }
    AndroidJNIGuarded::DeleteLocalRef(local);
}

void AndroidJavaInstance::DisposeCore()
{
    if (disposed)
        return;
    // Set before the references are released, so that a second call, or a finalizer after Dispose,
    // does not delete them twice. The fields keep their old values, so a disposed wrapper must not
    // be used for calls.
    disposed = 1;
    if (objectRef != nullptr)
        AndroidJNIGuarded::DeleteGlobalRef(objectRef);
    if (classRef != nullptr)
        AndroidJNIGuarded::DeleteGlobalRef(classRef);
}

// Suppressing the finalizer makes the destructor return at once.
void AndroidJavaInstance::Dispose()
{
    DisposeCore();
    SuppressFinalize();
}

void AndroidJavaInstance::Finalize()
{
    // Uses the same DisposeCore as Dispose, so whichever runs first does the release.
    engine_api::RunHandleFinalizer([&] { DisposeCore(); }, [] {});
}

// Calls a Java instance method that returns void. The argument values choose the overload, as
// there is no declared signature to go by.
void AndroidJavaInstance::CallVoid(script::String* methodName, script::Array* args)
{
    // A null array is read as one null argument, which gives the signature
    // "(Ljava/lang/Object;)V", and not as a call without arguments.
    if (args == nullptr)
        args = script::ArrayNew(Corlib("Object"), 1); // one null argument
    // The lookup comes before the conversion, so a method that cannot be found raises before any
    // argument reference has been made.
    void* method = AndroidJNIHelper::FindMethodIdForArguments(classRef, methodName, args, false);
    script::Array* values = AndroidJNIHelper::BuildJniArguments(args);
    try
    {
        // The converted references must live until Java returns. They are released after the call
        // on both paths, and a Java exception still reaches the caller.
        AndroidJNIGuarded::CallVoidMethod(objectRef, method, values);
    }
    catch (...)
    {
        AndroidJNIHelper::ReleaseJniArguments(args, values);
        throw;
    }
    AndroidJNIHelper::ReleaseJniArguments(args, values);
}

// The static counterpart of CallVoid: the lookup asks for a static method, and the call goes to
// the class reference, so it also works on a wrapper without an object.
void AndroidJavaInstance::CallStaticVoid(script::String* methodName, script::Array* args)
{
    if (args == nullptr)
        args = script::ArrayNew(Corlib("Object"), 1);
    void* method = AndroidJNIHelper::FindMethodIdForArguments(classRef, methodName, args, true);
    script::Array* values = AndroidJNIHelper::BuildJniArguments(args);
    try
    {
        AndroidJNIGuarded::CallStaticVoidMethod(classRef, method, values);
    }
    catch (...)
    {
        AndroidJNIHelper::ReleaseJniArguments(args, values);
        throw;
    }
    AndroidJNIHelper::ReleaseJniArguments(args, values);
}

// ---- helpers ----

void* AndroidJNIHelper::CreateJavaProxy(AndroidJavaProxy* proxy)
{
    // Stays null if the call writes nothing.
    void* value = nullptr;
    s_CreateJavaProxy(proxy, &value);
    return value;
}
script::Array* AndroidJNIHelper::BuildJniArguments(script::Array* args)
{
    return AndroidJNIHelperInternal::BuildJniArguments(args);
}
void AndroidJNIHelper::ReleaseJniArguments(script::Array* args, script::Array* values)
{
    AndroidJNIHelperInternal::ReleaseJniArguments(args, values);
}
void* AndroidJNIHelper::FindMethodId(void* klass, script::String* name, script::String* signature, bool isStatic)
{
    return AndroidJNIHelperInternal::FindMethodId(klass, name, signature, isStatic);
}
// Derives the signature from the arguments. It always ends in V, so this form is for void methods;
// any other return type needs the overload with an explicit signature.
void* AndroidJNIHelper::FindMethodIdForArguments(void* klass, script::String* name, script::Array* args, bool isStatic)
{
    return AndroidJNIHelperInternal::FindMethodId(klass, name, AndroidJNIHelperInternal::JniSignatureOfArguments(args),
                                                  isStatic);
}

// Converts each argument into the slot of the same index. Some slots receive new local references,
// so the result must go back to ReleaseJniArguments together with the same argument array.
script::Array* AndroidJNIHelperInternal::BuildJniArguments(script::Array* args)
{
    const int32_t n = script::ArrayLength(args);
    script::Array* values = NewJvalues(n);
    for (int32_t i = 0; i < n; ++i)
    {
        script::Object* arg = script::ArrayGetReference(args, i);
        jvalue& v = JvalueAt(values, i);
        if (arg == nullptr)
        {
            // Java receives null, in line with the Object that the signature names for a null
            // argument.
            v.l = nullptr;
            continue;
        }
        // The order of the tests below matters. AndroidJavaType derives from AndroidJavaInstance,
        // so it is tested first: it passes its class reference, where the base wrapper passes its
        // object reference.
        script::Class* klass = script::ObjectGetClass(arg);
        if (IsPrimitive(klass))
        {
            const char* code = PrimitiveCode(klass);
            const void* p = script::Unbox(arg);
            // Clears all eight bytes first, because the narrower copies below write only some of
            // them.
            v.j = 0;
            if (code == nullptr)
                continue; // an unlisted primitive stays zero
            switch (code[0])
            {
            case 'I':
                std::memcpy(&v.i, p, 4);
                break;
            case 'Z':
                // JNI booleans are 0 or 1, so any other nonzero byte is brought to 1.
                v.z = *static_cast<const uint8_t*>(p) != 0;
                break;
            case 'B':
                std::memcpy(&v.b, p, 1);
                break;
            case 'S':
                std::memcpy(&v.s, p, 2);
                break;
            case 'J':
                std::memcpy(&v.j, p, 8);
                break;
            case 'F':
                std::memcpy(&v.f, p, 4);
                break;
            case 'D':
                std::memcpy(&v.d, p, 8);
                break;
            case 'C':
                // Both sides use 16-bit UTF-16 units, so the character is copied as it is.
                std::memcpy(&v.c, p, 2);
                break;
            }
        }
        else if (klass == Corlib("String"))
            v.l = AndroidJNIGuarded::NewStringUTF(static_cast<script::String*>(arg));
        else if (Is(arg, script::detail::ClassOfImpl<AndroidJavaType>()))
            v.l = static_cast<AndroidJavaType*>(arg)->classRef;
        else if (Is(arg, script::detail::ClassOfImpl<AndroidJavaInstance>()))
            v.l = static_cast<AndroidJavaInstance*>(arg)->objectRef;
        else if (script::ClassIsArray(klass))
            v.l = ToJavaArray(static_cast<script::Array*>(arg));
        else if (Is(arg, script::detail::ClassOfImpl<AndroidJavaProxy>()))
            v.l = AndroidJNIHelper::CreateJavaProxy(static_cast<AndroidJavaProxy*>(arg));
        else if (Is(arg, TaskClass()))
            v.l = AndroidJNIHelper::WrapJavaTask(static_cast<script::Delegate*>(arg));
        else
            RaiseGeneral("Cannot pass an argument of type '" + NameOf(klass) + "'");
    }
    return values;
}

// Deletes just the references that BuildJniArguments created. Wrapper arguments passed references
// they own themselves, which have to survive the call.
void AndroidJNIHelperInternal::ReleaseJniArguments(script::Array* args, script::Array* values)
{
    const int32_t n = script::ArrayLength(args);
    // Bounded by both lengths, so a shorter value array is not read past its end.
    for (int32_t i = 0; i < n && i < script::ArrayLength(values); ++i)
    {
        script::Object* arg = script::ArrayGetReference(args, i);
        if (arg == nullptr)
            continue;
        script::Class* klass = script::ObjectGetClass(arg);
        // These four kinds are the ones converted into new Java objects. The slot of a primitive
        // holds a number, and deleting that as a reference would be an error in JNI.
        if (klass == Corlib("String") || script::ClassIsArray(klass) ||
            Is(arg, script::detail::ClassOfImpl<AndroidJavaProxy>()) || Is(arg, TaskClass()))
            AndroidJNIGuarded::DeleteLocalRef(JvalueAt(values, i).l);
    }
}

// Copies a managed array into a new Java array and returns a local reference to it. Primitives,
// strings and AndroidJavaInstance wrappers are handled; other element types raise.
void* AndroidJNIHelperInternal::ToJavaArray(script::Array* array)
{
    if (array == nullptr)
        return nullptr;
    script::Class* element = script::ArrayGetElementClass(array);
    if (IsPrimitive(element))
    {
        // An unlisted primitive element type (unsigned, pointers) gives 0.
        return PrimitiveCode(element) != nullptr ? AndroidJNIGuarded::ToPrimitiveArray(array) : nullptr;
    }
    const int32_t n = script::ArrayLength(array);
    if (element == Corlib("String"))
    {
        void* stringClass = AndroidJNIGuarded::FindClass("java/lang/String");
        // Created with null elements, which the loop then replaces.
        void* result = AndroidJNIGuarded::NewObjectArray(n, stringClass, nullptr);
        for (int32_t i = 0; i < n; ++i)
        {
            void* text =
                AndroidJNIGuarded::NewStringUTF(static_cast<script::String*>(script::ArrayGetReference(array, i)));
            AndroidJNI::SetObjectArrayElement(result, i, text);
            // The Java array now holds the string itself. Deleting the local reference on each
            // pass keeps a long array from filling the local reference table.
            AndroidJNIGuarded::DeleteLocalRef(text);
        }
        AndroidJNIGuarded::DeleteLocalRef(stringClass);
        return result;
    }
    if (element == script::detail::ClassOfImpl<AndroidJavaInstance>())
    {
        script::Array* refs = script::ArrayNew(Corlib("IntPtr"), n);
        // common is the element class for the Java array, and objectClass is set once Object has
        // been chosen. The first wrapper supplies its class, and a later one with a different
        // class reference switches both to java.lang.Object, which can hold every element.
        void* common = nullptr;
        void* objectClass = nullptr;
        for (int32_t i = 0; i < n; ++i)
        {
            auto* item = static_cast<AndroidJavaInstance*>(script::ArrayGetReference(array, i));
            *static_cast<void**>(script::ArrayElementAddress(refs, i, sizeof(void*))) =
                item != nullptr ? item->objectRef : nullptr;
            // The element's reference is stored already. Only the choice of class is skipped, for
            // a null item or once Object is settled.
            if (item == nullptr || objectClass != nullptr)
                continue;
            if (common == nullptr)
                common = item->classRef;
            else if (common != item->classRef)
                common = objectClass = AndroidJNIGuarded::FindClass("java/lang/Object");
        }
        void* result = AndroidJNIGuarded::ToObjectArray(refs, common);
        // objectClass is the only class reference made here; otherwise common belongs to one of
        // the wrappers and must not be deleted. If Object was not needed, this is null and
        // ignored.
        AndroidJNIGuarded::DeleteLocalRef(objectClass);
        return result;
    }
    RaiseGeneral("Cannot convert an array of '" + NameOf(element) + "'");
}

namespace
{
// The name Java gives a class object, with "/" between its parts.
std::string JavaClassName(void* javaClass)
{
    // The argument is itself a class object, so its class is java.lang.Class, and that is where
    // getName is found.
    void* klass = AndroidJNIGuarded::GetObjectClass(javaClass);
    void* getName = AndroidJNIGuarded::GetMethodID(klass, "getName", "()Ljava/lang/String;");
    AndroidJNIGuarded::DeleteLocalRef(klass);
    script::String* name = AndroidJNI::CallStringMethod(javaClass, getName, NewJvalues(0));
    // The string call above is a raw one, so the check for a Java exception has to be made by
    // hand.
    AndroidJNIGuarded::RaisePendingJavaError();
    char* raw = script::StringToCString(name);
    std::string text = raw != nullptr ? raw : "";
    std::free(raw);
    // getName gives "java.lang.String", while signatures need "java/lang/String".
    for (char& c : text)
        if (c == '.')
            c = '/';
    return text;
}
} // namespace

// Joins the signatures of the arguments in order. An Int32, a String and a null give
// "(ILjava/lang/String;Ljava/lang/Object;)V".
script::String* AndroidJNIHelperInternal::JniSignatureOfArguments(script::Array* args)
{
    std::string text = "(";
    for (int32_t i = 0; i < script::ArrayLength(args); ++i)
    {
        char* one = script::StringToCString(JniSignatureOf(script::ArrayGetReference(args, i)));
        text += one != nullptr ? one : "";
        std::free(one);
    }
    text += ")V";
    return script::StringNew(text.c_str());
}

// Accepts either a value or a System.Type object. A type describes itself instead of System.Type,
// which lets the array case ask for its element type without having an element.
script::String* AndroidJNIHelperInternal::JniSignatureOf(script::Object* obj)
{
    // Null carries no type, so the most general reference type stands in for it.
    if (obj == nullptr)
        return script::StringNew(kObjectSignature);
    script::Class* systemType = Corlib("Type");
    const bool isType = Is(obj, systemType);
    script::Class* klass = isType ? script::ClassFromSystemType(obj) : script::ObjectGetClass(obj);
    if (IsPrimitive(klass))
    {
        const char* code = PrimitiveCode(klass);
        return script::StringNew(code != nullptr ? code : "");
    }
    if (klass == Corlib("String"))
        return script::StringNew(kStringSignature);
    if (script::ClassIsArray(klass))
    {
        // An Int32 array gives "[I" and a String array "[Ljava/lang/String;". An array whose
        // elements are arrays is refused, as ToJavaArray has no conversion for it either.
        script::Class* element = script::ClassGetElementClass(klass);
        if (script::ClassIsArray(element))
            RaiseGeneral("Arrays of more than one dimension have no Java signature");
        char* inner = script::StringToCString(JniSignatureOf(script::ClassGetSystemType(element)));
        std::string text = std::string("[") + (inner != nullptr ? inner : "");
        std::free(inner);
        return script::StringNew(text.c_str());
    }
    // Only a proxy object can be described, because its interface is read from the instance. A
    // proxy type goes on to the error at the end.
    if (script::ClassDerivesFrom(klass, script::detail::ClassOfImpl<AndroidJavaProxy>()) && !isType)
    {
        AndroidJavaType* iface = static_cast<AndroidJavaProxy*>(obj)->implementedInterface;
        auto* wrapper = script::New<AndroidJavaInstance>();
        // The interface's class reference is wrapped as an object, since its name is asked from
        // the class object itself. A proxy without an interface passes null, which raises here.
        wrapper->ConstructFromObjectRef(iface != nullptr ? iface->classRef : nullptr);
        std::string name;
        try
        {
            name = JavaClassName(wrapper->objectRef);
        }
        catch (...)
        {
            // Releases the two global references at once instead of leaving them to the finalizer.
            wrapper->Dispose();
            throw;
        }
        wrapper->Dispose();
        return script::StringNew(("L" + name + ";").c_str());
    }
    // Matches WrapJavaTask, which passes a task to Java as a proxy for Runnable.
    if (klass == TaskClass())
        return script::StringNew("Ljava/lang/Runnable;");
    // Has to come before the AndroidJavaInstance test, which this class would satisfy too. The
    // argument passed is its class reference, so Java sees a Class.
    if (klass == script::detail::ClassOfImpl<AndroidJavaType>())
        return script::StringNew("Ljava/lang/Class;");
    if (script::ClassDerivesFrom(klass, script::detail::ClassOfImpl<AndroidJavaInstance>()))
    {
        // With only a type there is no Java object to ask, so Object is used.
        if (isType)
            return script::StringNew(kObjectSignature);
        // The object's class, then that class's name, both asked from Java.
        auto* instance = static_cast<AndroidJavaInstance*>(obj);
        // Asks the object for its runtime class, so the signature names the concrete class. A
        // wrapped android.content.Intent gives "Landroid/content/Intent;".
        void* getClass = AndroidJNIGuarded::GetMethodID(instance->classRef, "getClass", "()Ljava/lang/Class;");
        void* javaClass = AndroidJNIGuarded::CallObjectMethod(instance->objectRef, getClass, NewJvalues(0));
        auto* wrapper = script::New<AndroidJavaInstance>();
        try
        {
            wrapper->ConstructFromObjectRef(javaClass);
        }
        catch (...)
        {
            AndroidJNIGuarded::DeleteLocalRef(javaClass);
            throw;
        }
        // The wrapper holds its own global reference by now, so the local one is no longer needed.
        AndroidJNIGuarded::DeleteLocalRef(javaClass);
        std::string name;
        try
        {
            name = JavaClassName(wrapper->objectRef);
        }
        catch (...)
        {
            wrapper->Dispose();
            throw;
        }
        wrapper->Dispose();
        return script::StringNew(("L" + name + ";").c_str());
    }
    // The object's own text goes into the message, to help find the argument that cannot be
    // passed.
    char* text = script::StringToCString(script::ObjectToString(obj));
    const std::string shown = text != nullptr ? text : "";
    std::free(text);
    RaiseGeneral("No Java signature for type '" + NameOf(klass) + "' of '" + shown + "'");
}

// Tries the Java support class first and the plain JNI lookup second. If both fail, the error of
// the first is raised; if the first failed without an error, the result is null.
void* AndroidJNIHelperInternal::FindMethodId(void* klass, script::String* name, script::String* signature,
                                             bool isStatic)
{
    char* rawName = script::StringToCString(name);
    char* rawSignature = script::StringToCString(signature);
    // Copied so that the raw strings can be freed at once; the second lookup uses the copies.
    const std::string n = rawName != nullptr ? rawName : "";
    const std::string s = rawSignature != nullptr ? rawSignature : "";
    std::free(rawName);
    std::free(rawSignature);
    script::Object* first = nullptr; // raised again when both lookups give 0
    void* id = nullptr;
    try
    {
        // The reflective lookup of the support class first.
        script::ClassInit(script::detail::ClassOfImpl<AndroidJavaLookup>());
        // Initializing the class has run StaticConstruct, which supplies the class reference and
        // method ID used below. The four slots follow the signature registered there: class, name,
        // signature and the static flag.
        script::Array* args = NewJvalues(4);
        JvalueAt(args, 0).l = klass;
        JvalueAt(args, 1).l = AndroidJNIGuarded::NewStringUTF(name);
        JvalueAt(args, 2).l = AndroidJNIGuarded::NewStringUTF(signature);
        JvalueAt(args, 3).z = isStatic ? 1 : 0;
        void* reflected = nullptr;
        try
        {
            reflected = AndroidJNIGuarded::CallStaticObjectMethod(AndroidJavaLookup::supportClass,
                                                                  AndroidJavaLookup::getMethodId, args);
        }
        catch (...)
        {
            AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 1).l);
            AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 2).l);
            throw;
        }
        AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 1).l);
        AndroidJNIGuarded::DeleteLocalRef(JvalueAt(args, 2).l);
        try
        {
            // Turns the java.lang.reflect.Method into a method ID. The ID is not a reference, so
            // the Method object can be deleted afterwards.
            id = AndroidJNIGuarded::FromReflectedMethod(reflected);
        }
        catch (...)
        {
            AndroidJNIGuarded::DeleteLocalRef(reflected);
            throw;
        }
        AndroidJNIGuarded::DeleteLocalRef(reflected);
    }
    catch (const script::ManagedException& e)
    {
        // Not final yet: the error is only kept, because the plain lookup may still find the
        // method.
        first = e.object;
        id = nullptr;
    }
    if (id != nullptr)
        return id;
    try
    {
        // JNI keeps static and instance methods apart, so the flag decides which lookup can
        // succeed.
        id = isStatic ? AndroidJNIGuarded::GetStaticMethodID(klass, n.c_str(), s.c_str())
                      : AndroidJNIGuarded::GetMethodID(klass, n.c_str(), s.c_str());
    }
    catch (const script::ManagedException&)
    {
        // This second error is dropped in favour of the first, which is raised below if there was
        // one.
        id = nullptr;
    }
    if (id == nullptr && first != nullptr)
        script::Raise(first);
    return id;
}

// The interface is assigned only after its class has been found, so a failed lookup raises and
// leaves the field as it was.
void AndroidJavaProxy::ConstructFromName(script::String* javaInterface)
{
    auto* type = script::New<AndroidJavaType>();
    type->ConstructFromClassName(javaInterface);
    implementedInterface = type;
}

// Makes a delegate usable as a Java Runnable. The result is released by ReleaseJniArguments when
// it was built as a call argument.
void* AndroidJNIHelper::WrapJavaTask(script::Delegate* task)
{
    auto* proxy = script::New<AndroidJavaTaskProxy>();
    proxy->ConstructWithTask(task);
    return CreateJavaProxy(proxy);
}

void AndroidJavaTaskProxy::ConstructWithTask(script::Delegate* javaTask)
{
    // Fixes the interface as java.lang.Runnable, the one that fits a delegate without parameters
    // or result.
    ConstructFromName(script::StringNew(kRunnableInterface));
    task = javaTask;
}

// All five are filled by StaticConstruct. The first is a global reference, which also keeps the
// Java class loaded; the others are method IDs, which stay valid as long as the class is loaded
// and are not deleted.
void* AndroidJavaLookup::supportClass = nullptr;
void* AndroidJavaLookup::getMethodId = nullptr;
void* AndroidJavaLookup::newProxy = nullptr;
void* AndroidJavaLookup::newRunnable = nullptr;
void* AndroidJavaLookup::invokeDefault = nullptr;

void AndroidJavaLookup::StaticConstruct()
{
    void* local = AndroidJNIGuarded::FindClass(kLookupClass);
    // The class is used by later calls, so the local reference is exchanged for a global one.
    supportClass = AndroidJNI::NewGlobalRef(local);
    AndroidJNIGuarded::DeleteLocalRef(local);
    struct Entry
    {
        // Points at the static member that receives the ID.
        void** id;
        const char* name;
        const char* signature;
    };
    // Names and signatures must match the static methods of the Java support class exactly. A J in
    // them is a 64-bit integer.
    const Entry entries[] = {
        {&getMethodId, "getMethodID",
         "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Method;"},
        {&newProxy, "newProxy", "(JLjava/lang/Class;)Ljava/lang/Object;"},
        {&newRunnable, "newRunnable", "(J)Ljava/lang/Runnable;"},
        {&invokeDefault, "invokeDefault",
         "(Ljava/lang/Object;Ljava/lang/reflect/Method;[Ljava/lang/Object;)Ljava/lang/Object;"},
    };
    for (const Entry& e : entries)
    {
        // Each pass takes its own local reference and deletes it again, so none is left over after
        // the loop.
        void* klass = AndroidJNIGuarded::FindClass(kLookupClass);
        *e.id = AndroidJNIGuarded::GetStaticMethodID(klass, e.name, e.signature);
        AndroidJNIGuarded::DeleteLocalRef(klass);
    }
}

bool AndroidJavaLookup::IsPrimitive(script::Object* systemType)
{
    script::Class* klass = systemType != nullptr ? script::ClassFromSystemType(systemType) : nullptr;
    // The qualified name is needed: inside this class, IsPrimitive alone would find the member and
    // not the namespace function. A null type gives false.
    return klass != nullptr && ZazavEngine::IsPrimitive(klass);
}

// True when a value of type from fits a variable of type to, as with System.Exception and
// AndroidJavaError, but not the other way round. A null on either side gives false.
bool AndroidJavaLookup::IsAssignableFrom(script::Object* to, script::Object* from)
{
    script::Class* a = to != nullptr ? script::ClassFromSystemType(to) : nullptr;
    script::Class* b = from != nullptr ? script::ClassFromSystemType(from) : nullptr;
    return a != nullptr && b != nullptr && (a == b || script::ClassIsSubclassOf(b, a, true));
}

// ---- registration ----

namespace
{
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
}

void RegisterJvalue(script::ImageBuilder& image)
{
    // Scripts see just the 64-bit member, which covers the bytes of the narrower ones.
    image.ValueType<jvalue>("ZazavEngine", "jvalue").Field("j", &jvalue::j);
}

void RegisterAndroidJNI(script::ImageBuilder& image)
{
    using J = AndroidJNI;
    image.Class<J>("ZazavEngine", "AndroidJNI")
        .Sealed()
        .Method("FindClass", &J::FindClass)
        .Method("FromReflectedMethod", &J::FromReflectedMethod)
        .Method("ExceptionOccurred", &J::ExceptionOccurred)
        .Method("ExceptionClear", &J::ExceptionClear)
        .Method("NewGlobalRef", &J::NewGlobalRef)
        .Method("DeleteGlobalRef", &J::DeleteGlobalRef)
        .Method("DeleteLocalRef", &J::DeleteLocalRef)
        .Method("GetObjectClass", &J::GetObjectClass)
        .Method("GetMethodID", &J::GetMethodID)
        .Method("GetStaticMethodID", &J::GetStaticMethodID)
        .Method("NewStringUTF", &J::NewStringUTF)
        .Method("GetStringUTFChars", &J::GetStringUTFChars)
        .Method("CallStringMethod", &J::CallStringMethod)
        .Method("CallStaticStringMethod", &J::CallStaticStringMethod)
        .Method("CallObjectMethod", &J::CallObjectMethod)
        .Method("CallStaticObjectMethod", &J::CallStaticObjectMethod)
        .Method("CallVoidMethod", &J::CallVoidMethod)
        .Method("CallStaticVoidMethod", &J::CallStaticVoidMethod)
        .Method("ToPrimitiveArray", &J::ToPrimitiveArray)
        .Method("ToObjectArray", &J::ToObjectArray)
        .Method("NewObjectArray", &J::NewObjectArray)
        .Method("SetObjectArrayElement", &J::SetObjectArrayElement)
        .Method("CallIntMethod", &J::CallIntMethod)
        .Method("CallBooleanMethod", &J::CallBooleanMethod)
        .Method("CallShortMethod", &J::CallShortMethod)
        .Method("CallByteMethod", &J::CallByteMethod)
        .Method("CallCharMethod", &J::CallCharMethod)
        .Method("CallFloatMethod", &J::CallFloatMethod)
        .Method("CallDoubleMethod", &J::CallDoubleMethod)
        .Method("CallLongMethod", &J::CallLongMethod)
        .Method("CallStaticIntMethod", &J::CallStaticIntMethod)
        .Method("CallStaticBooleanMethod", &J::CallStaticBooleanMethod)
        .Method("CallStaticShortMethod", &J::CallStaticShortMethod)
        .Method("CallStaticByteMethod", &J::CallStaticByteMethod)
        .Method("CallStaticCharMethod", &J::CallStaticCharMethod)
        .Method("CallStaticFloatMethod", &J::CallStaticFloatMethod)
        .Method("CallStaticDoubleMethod", &J::CallStaticDoubleMethod)
        .Method("CallStaticLongMethod", &J::CallStaticLongMethod)
        .Method("FromBooleanArray", &J::FromBooleanArray)
        .Method("FromByteArray", &J::FromByteArray)
        .Method("FromCharArray", &J::FromCharArray)
        .Method("FromShortArray", &J::FromShortArray)
        .Method("FromIntArray", &J::FromIntArray)
        .Method("FromLongArray", &J::FromLongArray)
        .Method("FromFloatArray", &J::FromFloatArray)
        .Method("FromDoubleArray", &J::FromDoubleArray)
        .Method("GetArrayLength", &J::GetArrayLength);
}

// Only the exception check is registered. The other guarded calls are used from C++, several of
// them taking C strings.
void RegisterAndroidJNIGuarded(script::ImageBuilder& image)
{
    image.Class<AndroidJNIGuarded>("ZazavEngine", "AndroidJNIGuarded")
        .Sealed()
        .Method("RaisePendingJavaError", &AndroidJNIGuarded::RaisePendingJavaError);
}

void RegisterAndroidJavaError(script::ImageBuilder& image)
{
    // The parent is looked up by name because System.Exception belongs to the core library, so
    // scripts can catch a Java error as an ordinary exception.
    image.Class<AndroidJavaError>("ZazavEngine", "AndroidJavaError")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"))
        .Sealed()
        .Field("javaTrace", &AndroidJavaError::javaTrace, script::kFieldPrivate)
        .Property("StackTrace", &AndroidJavaError::get_StackTrace);
}

// The class-name constructor is the only one offered to scripts; wrappers around existing
// references are built from C++.
void RegisterAndroidJavaInstance(script::ImageBuilder& image)
{
    using I = AndroidJavaInstance;
    image.Class<I>("ZazavEngine", "AndroidJavaInstance")
        .Field("disposed", &I::disposed, script::kFieldPrivate)
        .Field("objectRef", &I::objectRef, script::kFieldFamily)
        .Field("classRef", &I::classRef, script::kFieldFamily)
        .Static("traceEnabled", &I::traceEnabled, script::kFieldPrivate | script::kFieldStatic)
        // Listed with its base class: AndroidJavaType is registered after it.
        .Static("classOfClasses", reinterpret_cast<AndroidJavaInstance**>(&I::classOfClasses),
                script::kFieldPrivate | script::kFieldStatic)
        .Method(".ctor", &I::ConstructFromClassName, kCtor)
        .Method("Dispose", &I::Dispose)
        .Method("get_objectRef", &I::GetRawObject)
        .Method("get_classRef", &I::GetRawClass)
        .Method("CallVoid", &I::CallVoid)
        .Method("CallStaticVoid", &I::CallStaticVoid)
        .Method("Finalize", &I::Finalize, script::kMethodFamily | script::kMethodVirtual);
}

void RegisterAndroidJavaType(script::ImageBuilder& image)
{
    image.Class<AndroidJavaType>("ZazavEngine", "AndroidJavaType")
        .Parent<AndroidJavaInstance>()
        .Method(".ctor", &AndroidJavaType::ConstructFromClassName, kCtor);
}

// Both FindMethodId entries share one name and differ in their third parameter, a signature string
// or an argument array.
void RegisterAndroidJNIHelper(script::ImageBuilder& image)
{
    using H = AndroidJNIHelper;
    image.Class<H>("ZazavEngine", "AndroidJNIHelper")
        .Sealed()
        .Method("CreateJavaProxy", &H::CreateJavaProxy)
        .Method("WrapJavaTask", &H::WrapJavaTask)
        .Method("BuildJniArguments", &H::BuildJniArguments)
        .Method("ReleaseJniArguments", &H::ReleaseJniArguments)
        .Method("FindMethodId", &H::FindMethodId)
        .Method("FindMethodId", &H::FindMethodIdForArguments);
}

void RegisterAndroidJNIHelperInternal(script::ImageBuilder& image)
{
    using H = AndroidJNIHelperInternal;
    // The registered name starts with an underscore, unlike the C++ class, and lookups by name
    // must use it.
    image.Class<H>("ZazavEngine", "_AndroidJNIHelper")
        .Method("BuildJniArguments", &H::BuildJniArguments)
        .Method("ReleaseJniArguments", &H::ReleaseJniArguments)
        .Method("ToJavaArray", &H::ToJavaArray)
        .Method("JniSignatureOf", &H::JniSignatureOf)
        .Method("JniSignatureOf", &H::JniSignatureOfArguments)
        .Method("FindMethodId", &H::FindMethodId);
}

void RegisterAndroidJavaTaskProxy(script::ImageBuilder& image)
{
    // TaskClass finds the delegate type by this name, so the two strings have to stay the same.
    image.Delegate<void()>("ZazavEngine", "AndroidJavaTask");
    image.Class<AndroidJavaTaskProxy>("ZazavEngine", "AndroidJavaTaskProxy")
        .Parent<AndroidJavaProxy>()
        .Field("task", &AndroidJavaTaskProxy::task, script::kFieldPrivate)
        .Method(".ctor", &AndroidJavaTaskProxy::ConstructWithTask, kCtor);
}

// The static constructor registered here is what ClassInit runs before the first method lookup.
void RegisterAndroidJavaLookup(script::ImageBuilder& image)
{
    using L = AndroidJavaLookup;
    image.Class<L>("ZazavEngine", "AndroidJavaLookup")
        .Static("supportClass", &L::supportClass, script::kFieldPrivate | script::kFieldStatic)
        .Static("getMethodId", &L::getMethodId, script::kFieldPrivate | script::kFieldStatic)
        .Static("newProxy", &L::newProxy, script::kFieldPrivate | script::kFieldStatic)
        .Static("newRunnable", &L::newRunnable, script::kFieldPrivate | script::kFieldStatic)
        .Static("invokeDefault", &L::invokeDefault, script::kFieldPrivate | script::kFieldStatic)
        .Method("IsPrimitive", &L::IsPrimitive)
        .Method("IsAssignableFrom", &L::IsAssignableFrom)
        .StaticConstructor(&L::StaticConstruct);
}

// Two constructors share the name .ctor: one looks the interface up by name, the other takes a
// type.
void RegisterAndroidJavaProxy(script::ImageBuilder& image)
{
    image.Class<AndroidJavaProxy>("ZazavEngine", "AndroidJavaProxy")
        .Field("implementedInterface", &AndroidJavaProxy::implementedInterface)
        .Method(".ctor", &AndroidJavaProxy::ConstructFromName, kCtor)
        .Method(".ctor", &AndroidJavaProxy::ConstructFromType, kCtor);
}
} // namespace ZazavEngine
