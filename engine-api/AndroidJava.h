/*
 * Gives managed code a way to call Java, as a stack of layers that run from raw slots up to object
 * wrappers. A call on a wrapper starts with a method name and managed arguments; these become a
 * method ID and an array of jvalue, which the raw slots take together with a reference. Results
 * that are Java references come back through out pointers, while numbers, managed strings and
 * managed arrays are returned directly. The slots keep no record of who owns a reference, so
 * ownership rests with the callers and with the wrapper objects. A Java exception stays pending
 * until someone asks for it, which is why the guarded layer sits between the raw slots and the
 * code above it.
 */
#pragma once

// The Java interop of the managed API: the raw AndroidJNI calls, a guarded
// layer that turns a pending Java exception into AndroidJavaError, wrappers
// of Java objects and classes that own JNI global references, JNI argument
// building and type signatures, method lookup and proxies. On this platform
// every raw call is an inert stub (zero, null, false), so the layer runs
// without effect: lookups give 0, and constructions that need a class or an
// object end in a general exception.

#include <cstdint>

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
// A forward declaration is enough because the registration functions at the end take the builder
// by reference.
class ImageBuilder;
}

namespace ZazavEngine
{
// Declared ahead of its definition because the slot list of AndroidJNIHelper names a pointer to it
// before the class appears.
class AndroidJavaProxy;

// One JNI argument, every member at its start.
union jvalue
{
    // The members overlap, so a write fills just the width of its own member: setting i to 1
    // changes four bytes and leaves the other four as they were. Nothing in the union records
    // which member was written. Whoever reads or releases a value has to know the kind from
    // elsewhere, such as the managed argument it was built from.
    int32_t z; // bool, as its first byte
    uint8_t b;
    char16_t c;
    int16_t s;
    int32_t i;
    int64_t j;
    float f;
    double d;
    void* l;
};
// Raw calls receive their arguments as one contiguous array of these, so the element size fixes
// where each argument is found. With 8 bytes per element, the third argument of a call starts at
// byte 16. A larger member would shift the later arguments and is stopped here at compile time.
static_assert(sizeof(jvalue) == 8, "jvalue is 8 bytes");

// Each entry pairs a slot name with the managed signature it is bound under and the C++ type it is
// called with. The compiler does not compare the string with the type, so both must be edited
// together. Entries with the INTERNAL_CALL_ prefix give back a System.IntPtr, written through a
// trailing void** with a void return; the others return their value directly. For example,
// s_NewObjectArray lists a length, a class and an initial element, and its fourth parameter
// receives the new array. Adjacent string pieces join without a space, and every line but the last
// needs its backslash.
#define ZZ_ANDROIDJNI_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_FindClass, "ZazavEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)",                \
          void(script::String*, void**))                                                                               \
    ICALL(s_FromReflectedMethod,                                                                                       \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_FromReflectedMethod(System.IntPtr,System.IntPtr&)",                   \
          void(void*, void**))                                                                                         \
    ICALL(s_ExceptionOccurred, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred(System.IntPtr&)",              \
          void(void**))                                                                                                \
    ICALL(s_ExceptionClear, "ZazavEngine.AndroidJNI::ExceptionClear()", void())                                        \
    ICALL(s_NewGlobalRef, "ZazavEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef(System.IntPtr,System.IntPtr&)",          \
          void(void*, void**))                                                                                         \
    ICALL(s_DeleteGlobalRef, "ZazavEngine.AndroidJNI::DeleteGlobalRef(System.IntPtr)", void(void*))                    \
    ICALL(s_DeleteLocalRef, "ZazavEngine.AndroidJNI::DeleteLocalRef(System.IntPtr)", void(void*))                      \
    ICALL(s_GetObjectClass, "ZazavEngine.AndroidJNI::INTERNAL_CALL_GetObjectClass(System.IntPtr,System.IntPtr&)",      \
          void(void*, void**))                                                                                         \
    ICALL(                                                                                                             \
        s_GetMethodID,                                                                                                 \
        "ZazavEngine.AndroidJNI::INTERNAL_CALL_GetMethodID(System.IntPtr,System.String,System.String,System.IntPtr&)", \
        void(void*, script::String*, script::String*, void**))                                                         \
    ICALL(s_GetStaticMethodID,                                                                                         \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_GetStaticMethodID(System.IntPtr,System.String,System.String,"         \
          "System.IntPtr&)",                                                                                           \
          void(void*, script::String*, script::String*, void**))                                                       \
    ICALL(s_NewStringUTF, "ZazavEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF(System.String,System.IntPtr&)",          \
          void(script::String*, void**))                                                                               \
    ICALL(s_GetStringUTFChars, "ZazavEngine.AndroidJNI::GetStringUTFChars(System.IntPtr)", script::String*(void*))     \
    ICALL(s_CallStringMethod,                                                                                          \
          "ZazavEngine.AndroidJNI::CallStringMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                \
          script::String*(void*, void*, script::Array*))                                                               \
    ICALL(s_CallStaticStringMethod,                                                                                    \
          "ZazavEngine.AndroidJNI::CallStaticStringMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",          \
          script::String*(void*, void*, script::Array*))                                                               \
    ICALL(s_CallObjectMethod,                                                                                          \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_CallObjectMethod(System.IntPtr,System.IntPtr,"                        \
          "ZazavEngine.jvalue[],System.IntPtr&)",                                                                      \
          void(void*, void*, script::Array*, void**))                                                                  \
    ICALL(s_CallStaticObjectMethod,                                                                                    \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod(System.IntPtr,System.IntPtr,"                  \
          "ZazavEngine.jvalue[],System.IntPtr&)",                                                                      \
          void(void*, void*, script::Array*, void**))                                                                  \
    ICALL(s_CallVoidMethod,                                                                                            \
          "ZazavEngine.AndroidJNI::CallVoidMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                  \
          void(void*, void*, script::Array*))                                                                          \
    ICALL(s_CallStaticVoidMethod,                                                                                      \
          "ZazavEngine.AndroidJNI::CallStaticVoidMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",            \
          void(void*, void*, script::Array*))                                                                          \
    ICALL(s_ToBooleanArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToBooleanArray(System.Boolean[],System.IntPtr&)",   \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToByteArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToByteArray(System.Byte[],System.IntPtr&)",            \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToCharArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToCharArray(System.Char[],System.IntPtr&)",            \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToShortArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToShortArray(System.Int16[],System.IntPtr&)",         \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToIntArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToIntArray(System.Int32[],System.IntPtr&)",             \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToLongArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToLongArray(System.Int64[],System.IntPtr&)",           \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToFloatArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToFloatArray(System.Single[],System.IntPtr&)",        \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToDoubleArray, "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToDoubleArray(System.Double[],System.IntPtr&)",      \
          void(script::Array*, void**))                                                                                \
    ICALL(s_ToObjectArray,                                                                                             \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_ToObjectArray(System.IntPtr[],System.IntPtr,System.IntPtr&)",         \
          void(script::Array*, void*, void**))                                                                         \
    ICALL(s_NewObjectArray,                                                                                            \
          "ZazavEngine.AndroidJNI::INTERNAL_CALL_NewObjectArray(System.Int32,System.IntPtr,System.IntPtr,System."      \
          "IntPtr&)",                                                                                                  \
          void(int32_t, void*, void*, void**))                                                                         \
    ICALL(s_SetObjectArrayElement,                                                                                     \
          "ZazavEngine.AndroidJNI::SetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr)",                   \
          void(void*, int32_t, void*))                                                                                 \
    ICALL(s_CallIntMethod, "ZazavEngine.AndroidJNI::CallIntMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",  \
          int32_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallBooleanMethod,                                                                                         \
          "ZazavEngine.AndroidJNI::CallBooleanMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",               \
          int32_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallShortMethod,                                                                                           \
          "ZazavEngine.AndroidJNI::CallShortMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                 \
          int16_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallByteMethod,                                                                                            \
          "ZazavEngine.AndroidJNI::CallByteMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                  \
          uint8_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallCharMethod,                                                                                            \
          "ZazavEngine.AndroidJNI::CallCharMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                  \
          char16_t(void*, void*, script::Array*))                                                                      \
    ICALL(s_CallFloatMethod,                                                                                           \
          "ZazavEngine.AndroidJNI::CallFloatMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                 \
          float(void*, void*, script::Array*))                                                                         \
    ICALL(s_CallDoubleMethod,                                                                                          \
          "ZazavEngine.AndroidJNI::CallDoubleMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                \
          double(void*, void*, script::Array*))                                                                        \
    ICALL(s_CallLongMethod,                                                                                            \
          "ZazavEngine.AndroidJNI::CallLongMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",                  \
          int64_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallStaticIntMethod,                                                                                       \
          "ZazavEngine.AndroidJNI::CallStaticIntMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",             \
          int32_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallStaticBooleanMethod,                                                                                   \
          "ZazavEngine.AndroidJNI::CallStaticBooleanMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",         \
          int32_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallStaticShortMethod,                                                                                     \
          "ZazavEngine.AndroidJNI::CallStaticShortMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",           \
          int16_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallStaticByteMethod,                                                                                      \
          "ZazavEngine.AndroidJNI::CallStaticByteMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",            \
          uint8_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_CallStaticCharMethod,                                                                                      \
          "ZazavEngine.AndroidJNI::CallStaticCharMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",            \
          char16_t(void*, void*, script::Array*))                                                                      \
    ICALL(s_CallStaticFloatMethod,                                                                                     \
          "ZazavEngine.AndroidJNI::CallStaticFloatMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",           \
          float(void*, void*, script::Array*))                                                                         \
    ICALL(s_CallStaticDoubleMethod,                                                                                    \
          "ZazavEngine.AndroidJNI::CallStaticDoubleMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",          \
          double(void*, void*, script::Array*))                                                                        \
    ICALL(s_CallStaticLongMethod,                                                                                      \
          "ZazavEngine.AndroidJNI::CallStaticLongMethod(System.IntPtr,System.IntPtr,ZazavEngine.jvalue[])",            \
          int64_t(void*, void*, script::Array*))                                                                       \
    ICALL(s_FromBooleanArray, "ZazavEngine.AndroidJNI::FromBooleanArray(System.IntPtr)", script::Array*(void*))        \
    ICALL(s_FromByteArray, "ZazavEngine.AndroidJNI::FromByteArray(System.IntPtr)", script::Array*(void*))              \
    ICALL(s_FromCharArray, "ZazavEngine.AndroidJNI::FromCharArray(System.IntPtr)", script::Array*(void*))              \
    ICALL(s_FromShortArray, "ZazavEngine.AndroidJNI::FromShortArray(System.IntPtr)", script::Array*(void*))            \
    ICALL(s_FromIntArray, "ZazavEngine.AndroidJNI::FromIntArray(System.IntPtr)", script::Array*(void*))                \
    ICALL(s_FromLongArray, "ZazavEngine.AndroidJNI::FromLongArray(System.IntPtr)", script::Array*(void*))              \
    ICALL(s_FromFloatArray, "ZazavEngine.AndroidJNI::FromFloatArray(System.IntPtr)", script::Array*(void*))            \
    ICALL(s_FromDoubleArray, "ZazavEngine.AndroidJNI::FromDoubleArray(System.IntPtr)", script::Array*(void*))          \
    ICALL(s_GetArrayLength, "ZazavEngine.AndroidJNI::GetArrayLength(System.IntPtr)", int32_t(void*))

// The raw calls, each also in the form that returns its out value.
class AndroidJNI : public script::Object
{
public:
    // The s_ names that the inline methods below call come from this expansion, so renaming an
    // entry in the list breaks its wrapper at compile time.
    ZZ_INTERNAL_CALLS(ZZ_ANDROIDJNI_INTERNAL_CALLS)

    static void* FindClass(script::String* name);
    // Turns a Java reflection object, such as a java.lang.reflect.Method, into a method ID. The
    // result is an ID and not a reference, so it must not be passed to DeleteLocalRef.
    static void* FromReflectedMethod(void* method);
    // In JNI this gives a local reference to the pending throwable, or null when there is none,
    // and leaves the exception pending.
    static void* ExceptionOccurred();
    // JNI permits few calls while an exception is pending, so code that wants the throwable's text
    // has to fetch the throwable first, then clear, and then call its methods. Clearing before
    // fetching would lose the exception.
    static void ExceptionClear() { s_ExceptionClear(); }
    // The new reference is separate from the one passed in: the old one still needs its own
    // release, and the new one lives until DeleteGlobalRef. A Java object cannot be collected
    // while a global reference to it exists.
    static void* NewGlobalRef(void* ref);
    static void DeleteGlobalRef(void* ref) { s_DeleteGlobalRef(ref); }
    // Java drops local references when a native method returns to it, but a long loop can fill the
    // local reference table before that, so they are worth releasing as soon as they are finished
    // with.
    static void DeleteLocalRef(void* ref) { s_DeleteLocalRef(ref); }
    // Gives a new local reference to the class, which the caller has to release apart from the
    // object's own.
    static void* GetObjectClass(void* object);
    // JNI matches name and signature exactly, as in "toString" with "()Ljava/lang/String;". A
    // failed lookup gives null and leaves a Java exception pending.
    static void* GetMethodID(void* klass, script::String* name, script::String* signature);
    // JNI keeps static and instance methods apart, so an ID from here belongs with the CallStatic
    // methods and a class reference, not with an object.
    static void* GetStaticMethodID(void* klass, script::String* name, script::String* signature);
    static void* NewStringUTF(script::String* text);
    // Unlike the native JNI function of this name, it hands back a managed string and not a
    // character buffer, so the class declares no matching release call.
    static script::String* GetStringUTFChars(void* text) { return s_GetStringUTFChars(text); }
    // The result arrives as a managed string, so the caller gets no Java reference to release.
    // CallObjectMethod is the form that yields the reference itself.
    static script::String* CallStringMethod(void* object, void* method, script::Array* args)
    {
        return s_CallStringMethod(object, method, args);
    }
    static script::String* CallStaticStringMethod(void* klass, void* method, script::Array* args)
    {
        return s_CallStaticStringMethod(klass, method, args);
    }
    // The returned Java reference is the caller's to release. A null result can be a genuine Java
    // null or the outcome of a thrown exception; ExceptionOccurred tells the two apart.
    static void* CallObjectMethod(void* object, void* method, script::Array* args);
    static void* CallStaticObjectMethod(void* klass, void* method, script::Array* args);
    // With no return value, a Java exception thrown by the method shows up only through
    // ExceptionOccurred, so a caller of this raw form has to ask for it.
    static void CallVoidMethod(void* object, void* method, script::Array* args)
    {
        s_CallVoidMethod(object, method, args);
    }
    static void CallStaticVoidMethod(void* klass, void* method, script::Array* args)
    {
        s_CallStaticVoidMethod(klass, method, args);
    }
    // A primitive array of the eight JNI kinds (element class decides); 0
    // for any other element type.
    static void* ToPrimitiveArray(script::Array* array);
    // The slot's signature makes refs a managed System.IntPtr array, so managed objects have to be
    // turned into Java references before they get here. The references must fit elementClass.
    static void* ToObjectArray(script::Array* refs, void* elementClass);
    // The array is created at its full length with every element set to initial; passing null
    // leaves the elements null, to be filled by SetObjectArrayElement.
    static void* NewObjectArray(int32_t length, void* elementClass, void* initial);
    // Valid indexes run from 0 to length - 1; in JNI an index outside that range, or an element of
    // the wrong class, leaves a Java exception pending. The Java array keeps the element alive by
    // itself, so the caller's local reference to it can be released after the store.
    static void SetObjectArrayElement(void* array, int32_t index, void* element)
    {
        s_SetObjectArrayElement(array, index, element);
    }
    // The typed calls of an instance (Call...) and of a class (CallStatic...).
#define ZZ_JNI_TYPED(Kind, T)                                                                                          \
    static T Call##Kind##Method(void* object, void* method, script::Array* args)                                       \
    {                                                                                                                  \
        return s_Call##Kind##Method(object, method, args);                                                             \
    }                                                                                                                  \
    static T CallStatic##Kind##Method(void* klass, void* method, script::Array* args)                                  \
    {                                                                                                                  \
        return s_CallStatic##Kind##Method(klass, method, args);                                                        \
    }
    // Each line makes an instance and a static method and pastes Kind into the slot names, so Int
    // needs s_CallIntMethod and s_CallStaticIntMethod in the list above. T must match the slot's
    // return type, because a narrower T would convert the result without an error. Booleans travel
    // as int32_t and bytes as unsigned, so a Java byte of -1 reads as 255. A zero may be a real
    // result or the sign of a failed call, and the value alone does not tell which.
    ZZ_JNI_TYPED(Int, int32_t)
    ZZ_JNI_TYPED(Boolean, int32_t)
    ZZ_JNI_TYPED(Short, int16_t)
    ZZ_JNI_TYPED(Byte, uint8_t)
    ZZ_JNI_TYPED(Char, char16_t)
    ZZ_JNI_TYPED(Float, float)
    ZZ_JNI_TYPED(Double, double)
    ZZ_JNI_TYPED(Long, int64_t)
#undef ZZ_JNI_TYPED
    // A Java array of the eight kinds as a managed array.
    static script::Array* FromBooleanArray(void* array)
    {
        return s_FromBooleanArray(array);
    }
    // The slots of this group receive just the reference and no element kind, so the caller has to
    // choose the method that fits the Java array.
    static script::Array* FromByteArray(void* array)
    {
        return s_FromByteArray(array);
    }
    static script::Array* FromCharArray(void* array)
    {
        return s_FromCharArray(array);
    }
    static script::Array* FromShortArray(void* array)
    {
        return s_FromShortArray(array);
    }
    static script::Array* FromIntArray(void* array)
    {
        return s_FromIntArray(array);
    }
    static script::Array* FromLongArray(void* array)
    {
        return s_FromLongArray(array);
    }
    static script::Array* FromFloatArray(void* array)
    {
        return s_FromFloatArray(array);
    }
    static script::Array* FromDoubleArray(void* array)
    {
        return s_FromDoubleArray(array);
    }
    // JNI accepts arrays of primitives and of objects here alike; the valid indexes are 0 up to
    // one less than the result.
    static int32_t GetArrayLength(void* array)
    {
        return s_GetArrayLength(array);
    }
};

// The raw calls the layer uses, each followed by RaisePendingJavaError.
class AndroidJNIGuarded : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // Raises AndroidJavaError when Java has an exception pending.
    static void RaisePendingJavaError();
    // Takes a C string where the raw call wants a script::String, so literals can be passed
    // directly and a managed string has to be made on the way. JNI spells class names with
    // slashes, as in "java/lang/Class".
    static void* FindClass(const char* name);
    static void* FromReflectedMethod(void* method);
    static void* GetObjectClass(void* object);
    // A lookup that fails in Java leaves an exception pending, which the check turns into a raise,
    // so callers do not have to tell a missing method from a null ID by themselves. Code that
    // wants to try a second lookup has to catch the error of the first.
    static void* GetMethodID(void* klass, const char* name, const char* signature);
    static void* GetStaticMethodID(void* klass, const char* name, const char* signature);
    static void* NewStringUTF(script::String* text);
    // The check after the call can raise, in which case control does not come back here. A caller
    // that holds local references or built arguments has to release them on that path as well as
    // on the normal one.
    static void* CallObjectMethod(void* object, void* method, script::Array* args);
    static void* CallStaticObjectMethod(void* klass, void* method, script::Array* args);
    static void CallVoidMethod(void* object, void* method, script::Array* args);
    static void CallStaticVoidMethod(void* klass, void* method, script::Array* args);
    // The check looks for a pending Java exception and not at the result, so a 0 for an element
    // type outside the eight kinds is left for the caller to test.
    static void* ToPrimitiveArray(script::Array* array);
    static void* ToObjectArray(script::Array* refs, void* elementClass);
    static void* NewObjectArray(int32_t length, void* elementClass, void* initial);
    // Nothing for a zero reference; no check.
    static void DeleteLocalRef(void* ref);
    // JNI allows references to be deleted while an exception is pending, so cleanup can use these
    // two deletes on an error path. Raising from them would replace the error already under way.
    static void DeleteGlobalRef(void* ref);
};

// A Java exception's text and its Java stack trace.
class AndroidJavaError : public script::Exception
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* javaTrace = nullptr;
    // Both parameters are strings, so swapped arguments would compile; the message comes first and
    // the Java trace second.
    static AndroidJavaError* New(script::String* message, script::String* trace);
    // The Java trace followed directly by the managed one.
    script::String* get_StackTrace();
};

// Declared ahead because the wrapper class below holds and returns pointers to this type, which
// itself derives from that class.
class AndroidJavaType;

// One Java object (objectRef) and its class (classRef), both global
// references it deletes when disposed.
class AndroidJavaInstance : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    ~AndroidJavaInstance() override;

    // Starts at 0 for a live instance. Dispose and Finalize can both reach one object, while JNI
    // lets a global reference be deleted just once, so this mark has to stay in step with the two
    // references below.
    int32_t disposed = 0;
    // Null until one of the Construct methods fills it. It has to be a global reference because
    // the field outlives the native call that sets it, and a local reference would by then be
    // invalid.
    void* objectRef = nullptr;
    // Static calls take a class where instance calls take an object, and method lookup needs the
    // class in both cases, so it is kept beside the object.
    void* classRef = nullptr;

    // Shared by all instances: changing it for one wrapper changes it for the rest.
    static int32_t traceEnabled;
    static AndroidJavaType* classOfClasses;

    // Creating the C++ object leaves both references null, so one of the four Construct methods
    // has to run before the wrapper is used for a Java call.
    void ConstructFromClassName(script::String* className);
    // The fields hold global references, so a local klass cannot simply be stored. A caller that
    // wants its local reference released as part of the construction uses ConstructFromLocalRef
    // instead.
    void ConstructFromClassRef(void* klass);
    void ConstructFromObjectRef(void* object);
    // From a local reference the caller hands over: built as from a class
    // (isClass) or an object reference, the local reference released in any
    // case.
    void ConstructFromLocalRef(void* local, bool isClass);

    // Ends the hold on the Java side at a known moment. Global references keep their objects alive
    // and their number is limited, so code that creates many wrappers should call this and not
    // wait for the finalizer.
    void Dispose();
    // The fallback for a wrapper that was not disposed. A collector picks the moment, so nothing
    // may depend on when it runs, and JNI needs the thread that deletes a reference to be attached
    // to the Java VM.
    void Finalize();
    // Returns the field itself and no new reference, as GetRawClass does. The caller must not
    // delete it, and must take its own NewGlobalRef if it needs the object for longer than this
    // wrapper lives.
    void* GetRawObject() { return objectRef; }
    void* GetRawClass() { return classRef; }
    // Takes a name where the raw call wants a method ID, so the ID has to be found from the name
    // and the arguments first. The arguments must then be converted to jvalue, and what the
    // conversion created has to be released after the call.
    void CallVoid(script::String* methodName, script::Array* args);
    // Acts on the class and not on the object, so the lookup has to be a static one; an instance
    // method of the same name does not match.
    void CallStaticVoid(script::String* methodName, script::Array* args);

    static AndroidJavaType* ClassOfClasses();

protected:
    // Kept from outside callers, who end an instance through Dispose().
    void DisposeCore();
};

// Adds no fields or methods, so it has the layout and ownership rules of its base and can be
// passed wherever an AndroidJavaInstance is expected. The separate type marks a wrapper that
// stands for a class, which is what an AndroidJavaProxy asks for as its interface.
class AndroidJavaType : public AndroidJavaInstance
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// This slot receives the managed proxy object itself and not a Java reference; the Java
// counterpart comes back through the out pointer.
#define ZZ_ANDROIDJNIHELPER_INTERNAL_CALLS(ICALL)                                                                      \
    ICALL(s_CreateJavaProxy,                                                                                           \
          "ZazavEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy(ZazavEngine.AndroidJavaProxy,System.IntPtr&)",  \
          void(AndroidJavaProxy*, void**))

// The public helpers; all but CreateJavaProxy forward to _AndroidJNIHelper.
class AndroidJNIHelper : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ANDROIDJNIHELPER_INTERNAL_CALLS)
    static void* CreateJavaProxy(AndroidJavaProxy* proxy);
    // The delegate must take no arguments and return nothing, the shape that AndroidJavaTaskProxy
    // holds.
    static void* WrapJavaTask(script::Delegate* task);
    // Makes a jvalue array for the managed arguments, in the same order. In JNI terms the
    // arguments 5 and "a" become a first value with i = 5 and a second whose l refers to a Java
    // string. Such references are created for the call, so each successful build needs a matching
    // ReleaseJniArguments.
    static script::Array* BuildJniArguments(script::Array* args);
    // Needs both arrays because a jvalue does not say whether it holds a number or a reference;
    // that can be read only from the managed argument at the same index. Pass the same args as
    // were given to the build, unchanged, and release after the Java call has returned, since the
    // call still uses the references.
    static void ReleaseJniArguments(script::Array* args, script::Array* values);
    // The isStatic flag must agree with the way the method is called later, as JNI finds instance
    // and static methods by separate lookups. The result is an ID tied to klass and is not
    // released.
    static void* FindMethodId(void* klass, script::String* name, script::String* signature, bool isStatic);
    // Works from the argument values in place of a written signature. They do not reveal a return
    // type, and a null argument brings no type of its own, so a caller that knows the exact
    // signature is better served by FindMethodId.
    static void* FindMethodIdForArguments(void* klass, script::String* name, script::Array* args, bool isStatic);
};

// "_AndroidJNIHelper": the work behind AndroidJNIHelper.
class AndroidJNIHelperInternal : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    static script::Array* BuildJniArguments(script::Array* args);
    // Indexes of the two arrays correspond, so neither may be reordered or shortened between the
    // build and the release.
    static void ReleaseJniArguments(script::Array* args, script::Array* values);
    // The element type decides the route: the eight primitive kinds fit ToPrimitiveArray, while
    // other elements need a Java reference each and an element class for the array. The result is
    // a new Java reference that someone has to release.
    static void* ToJavaArray(script::Array* array);
    // JNI writes the parameters without separators inside parentheses and puts the return type
    // after them. A method of an int and a string without a result is "(ILjava/lang/String;)V".
    static script::String* JniSignatureOfArguments(script::Array* args);
    // Gives the part for a single value. JNI uses one letter for a primitive, with Z for boolean
    // and J for long, "L...;" around a class name, and a leading "[" for an array, so an int array
    // is "[I".
    static script::String* JniSignatureOf(script::Object* obj);
    static void* FindMethodId(void* klass, script::String* name, script::String* signature, bool isStatic);
};

// A Java interface implemented by managed code.
class AndroidJavaProxy : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    AndroidJavaType* implementedInterface = nullptr;
    // The field holds a class wrapper and not a string, so the name has to be resolved to a Java
    // class first, and this form can fail where ConstructFromType does not look anything up.
    void ConstructFromName(script::String* javaInterface);
    // Stores the pointer as given, without a copy or a null test. The proxy therefore shares the
    // wrapper with its caller, and disposing that wrapper elsewhere also affects this proxy.
    void ConstructFromType(AndroidJavaType* javaInterface) { implementedInterface = javaInterface; }
};

// A proxy of the fixed runnable interface around one task (a delegate
// without arguments or result, "ZazavEngine.AndroidJavaTask").
class AndroidJavaTaskProxy : public AndroidJavaProxy
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::Delegate* task = nullptr;
    // Has two things to set, the task and the inherited implementedInterface. The interface is no
    // parameter because it is the same for each task.
    void ConstructWithTask(script::Delegate* javaTask);
};

// The Java support class of the reflective method lookup and its four
// static methods, found by the class constructor; and two type queries.
class AndroidJavaLookup : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    static void* supportClass;
    // This and the three IDs below have meaning only together with supportClass, which is the
    // class reference to pass when calling them. They share one plain pointer type, so the
    // compiler cannot notice if two are mixed up. JNI does not accept a 0 ID in a call, so a
    // failed lookup has to be ruled out first.
    static void* getMethodId;
    static void* newProxy;
    static void* newRunnable;
    static void* invokeDefault;
    // Has to run before the five fields are read. The class must be found first, since each static
    // method lookup takes it as input.
    static void StaticConstruct();
    // Expects the type object and not a value of that type.
    static bool IsPrimitive(script::Object* systemType);
    // The target type comes first: with to as object and from as string the answer is true, and
    // swapped it is false. Both parameters have the same C++ type, so a swap compiles.
    static bool IsAssignableFrom(script::Object* to, script::Object* from);
};

// There is one function per type declared above, in the same order, which puts AndroidJavaInstance
// before AndroidJavaType and AndroidJavaProxy before AndroidJavaTaskProxy. A new managed type in
// this header needs its own function here.
void RegisterJvalue(script::ImageBuilder& image);
void RegisterAndroidJNI(script::ImageBuilder& image);
void RegisterAndroidJNIGuarded(script::ImageBuilder& image);
void RegisterAndroidJavaError(script::ImageBuilder& image);
void RegisterAndroidJavaInstance(script::ImageBuilder& image);
void RegisterAndroidJavaType(script::ImageBuilder& image);
void RegisterAndroidJNIHelper(script::ImageBuilder& image);
void RegisterAndroidJNIHelperInternal(script::ImageBuilder& image);
void RegisterAndroidJavaProxy(script::ImageBuilder& image);
void RegisterAndroidJavaTaskProxy(script::ImageBuilder& image);
void RegisterAndroidJavaLookup(script::ImageBuilder& image);
} // namespace ZazavEngine
