// Native side of ZazavEngine.AndroidJNI and ZazavEngine.AndroidJNIHelper.
// There is no Java virtual machine on this platform: every call is an inert
// stub that gives its zero value (an out argument becomes 0), so managed code
// that refers to these classes links and runs. No argument is examined,
// converted or checked, nothing is raised and nothing is logged.

#include <cstdint>

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
using JPtr = void*;

// ---- the out argument becomes 0 ----

void JNI_FindClass(ScriptingStringPtr, JPtr* out)
{
    *out = nullptr;
}
// The result travels through the last parameter, which is written without a null test, so the
// caller must pass a valid address. The same holds for the other stubs with an out argument.
void JNI_FromReflectedMethod(JPtr, JPtr* out)
{
    *out = nullptr;
}
// In JNI a null here means that no exception is pending, so managed code that polls after a call
// sees none and carries on.
void JNI_ExceptionOccurred(JPtr* out)
{
    *out = nullptr;
}
// One function can serve both rows because their signatures agree: one pointer in, one pointer
// out.
void JNI_PointerOut(JPtr, JPtr* out) // NewGlobalRef, GetObjectClass
{
    *out = nullptr;
}
// Serves the instance and the static lookup. In JNI a null method ID means the method was not
// found, and the Call stubs below accept it because they ignore their arguments.
void JNI_GetMethodID(JPtr, ScriptingStringPtr, ScriptingStringPtr, JPtr* out)
{
    *out = nullptr;
}
// The managed string is never converted, so a null string gives the same result as any other.
void JNI_NewStringUTF(ScriptingStringPtr, JPtr* out)
{
    *out = nullptr;
}
// Serves instance and static calls alike. The object result goes through the out argument, unlike
// the primitive results below, which are returned directly.
void JNI_CallObjectMethod(JPtr, JPtr, ScriptingArrayPtr, JPtr* out)
{
    *out = nullptr;
}
// The parameter type does not name the element type, so one signature fits all eight rows.
void JNI_ToArray(ScriptingArrayPtr, JPtr* out) // the eight primitive kinds
{
    *out = nullptr;
}
// Takes one more pointer than JNI_ToArray, so it needs its own function to keep the registered
// signature right.
void JNI_ToObjectArray(ScriptingArrayPtr, JPtr, JPtr* out)
{
    *out = nullptr;
}
// The length is not looked at: 5, 0 and -1 all give null.
void JNI_NewObjectArray(int32_t, JPtr, JPtr, JPtr* out)
{
    *out = nullptr;
}
// There is no bounds check, so an index of any value gives null and raises nothing.
void JNI_GetObjectArrayElement(JPtr, int32_t, JPtr* out)
{
    *out = nullptr;
}

// ---- null results ----

ScriptingStringPtr JNI_GetStringUTFChars(JPtr)
{
    // A null string reference, not an empty string; managed callers must be ready for null.
    return nullptr;
}
ScriptingStringPtr JNI_CallStringMethod(JPtr, JPtr, ScriptingArrayPtr)
{
    return nullptr;
}
// The primitive kinds share this one because the return type is the same array reference for each
// of them.
ScriptingArrayPtr JNI_FromArray(JPtr) // the eight primitive kinds
{
    // Null rather than an array of length zero, so a managed caller that reads its length without
    // a test would fail.
    return nullptr;
}

// ---- zero results ----

int32_t JNI_CallInt(JPtr, JPtr, ScriptingArrayPtr)
{
    // Each primitive result below has its own function because the binding row records the
    // signature from the function's type. Sharing one stub between different return types would
    // record the wrong signature for some rows.
    return 0;
}
ScriptingBool JNI_CallBoolean(JPtr, JPtr, ScriptingArrayPtr)
{
    // Zero is false in the 32-bit form in which bools cross the binding frame.
    return 0;
}
int16_t JNI_CallShort(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0;
}
// The result is an unsigned 8-bit value, and the managed declaration has to agree with that width
// and sign.
uint8_t JNI_CallByte(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0;
}
// A 16-bit character; zero is the NUL character, not the digit '0'.
char16_t JNI_CallChar(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0;
}
int64_t JNI_CallLong(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0;
}
// Float and double are kept apart from the integer stubs and from each other, since calling
// conventions may return them in different registers and widths.
float JNI_CallFloat(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0.0f;
}
double JNI_CallDouble(JPtr, JPtr, ScriptingArrayPtr)
{
    return 0.0;
}
int32_t JNI_GetArrayLength(JPtr)
{
    // Agrees with the null arrays above: a managed loop from 0 up to this length runs no
    // iterations.
    return 0;
}

// ---- nothing at all ----

void JNI_ExceptionClear() {}
// Nothing needs freeing, since the stubs above hand out only null references. Deleting the same
// reference twice is equally harmless.
void JNI_DeleteRef(JPtr) {} // global and local
// The arguments array is not read, so null is accepted for it as well.
void JNI_CallVoid(JPtr, JPtr, ScriptingArrayPtr) {}
// The stored value is dropped; reading the element back through JNI_GetObjectArrayElement still
// gives null.
void JNI_SetObjectArrayElement(JPtr, int32_t, JPtr) {}

// The only stub here bound to AndroidJNIHelper, which is why its row spells out the full name
// instead of using ZZ_JNI_ROW.
void JNIHelper_CreateJavaProxy(ScriptingObjectPtr, JPtr* out)
{
    *out = nullptr;
}
} // namespace

// Joins adjacent string literals, so name must be a literal: "ExceptionClear" becomes
// "ZazavEngine.AndroidJNI::ExceptionClear". ROW is passed through so that the table macro decides
// what each row expands to.
#define ZZ_JNI_ROW(ROW, name, function) ROW("ZazavEngine.AndroidJNI::" name, function)

// Rows named INTERNAL_CALL_ bind stubs that answer through an out argument; the others return
// their value directly or nothing. Keep a new row on the matching kind. Each line but the last
// needs its trailing backslash, and a line comment inside the list would swallow the rows after
// it, because lines are joined before comments are removed.
#define ZZ_ANDROIDJNI_BINDINGS(ROW)                                                                                    \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_FindClass", JNI_FindClass)                                                          \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_FromReflectedMethod", JNI_FromReflectedMethod)                                      \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ExceptionOccurred", JNI_ExceptionOccurred)                                          \
    ZZ_JNI_ROW(ROW, "ExceptionClear", JNI_ExceptionClear)                                                              \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_NewGlobalRef", JNI_PointerOut)                                                      \
    ZZ_JNI_ROW(ROW, "DeleteGlobalRef", JNI_DeleteRef)                                                                  \
    ZZ_JNI_ROW(ROW, "DeleteLocalRef", JNI_DeleteRef)                                                                   \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_GetObjectClass", JNI_PointerOut)                                                    \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_GetMethodID", JNI_GetMethodID)                                                      \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_GetStaticMethodID", JNI_GetMethodID)                                                \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_NewStringUTF", JNI_NewStringUTF)                                                    \
    ZZ_JNI_ROW(ROW, "GetStringUTFChars", JNI_GetStringUTFChars)                                                        \
    ZZ_JNI_ROW(ROW, "CallStringMethod", JNI_CallStringMethod)                                                          \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_CallObjectMethod", JNI_CallObjectMethod)                                            \
    ZZ_JNI_ROW(ROW, "CallIntMethod", JNI_CallInt)                                                                      \
    ZZ_JNI_ROW(ROW, "CallBooleanMethod", JNI_CallBoolean)                                                              \
    ZZ_JNI_ROW(ROW, "CallShortMethod", JNI_CallShort)                                                                  \
    ZZ_JNI_ROW(ROW, "CallByteMethod", JNI_CallByte)                                                                    \
    ZZ_JNI_ROW(ROW, "CallCharMethod", JNI_CallChar)                                                                    \
    ZZ_JNI_ROW(ROW, "CallFloatMethod", JNI_CallFloat)                                                                  \
    ZZ_JNI_ROW(ROW, "CallDoubleMethod", JNI_CallDouble)                                                                \
    ZZ_JNI_ROW(ROW, "CallLongMethod", JNI_CallLong)                                                                    \
    ZZ_JNI_ROW(ROW, "CallVoidMethod", JNI_CallVoid)                                                                    \
    ZZ_JNI_ROW(ROW, "CallStaticStringMethod", JNI_CallStringMethod)                                                    \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_CallStaticObjectMethod", JNI_CallObjectMethod)                                      \
    ZZ_JNI_ROW(ROW, "CallStaticIntMethod", JNI_CallInt)                                                                \
    ZZ_JNI_ROW(ROW, "CallStaticBooleanMethod", JNI_CallBoolean)                                                        \
    ZZ_JNI_ROW(ROW, "CallStaticShortMethod", JNI_CallShort)                                                            \
    ZZ_JNI_ROW(ROW, "CallStaticByteMethod", JNI_CallByte)                                                              \
    ZZ_JNI_ROW(ROW, "CallStaticCharMethod", JNI_CallChar)                                                              \
    ZZ_JNI_ROW(ROW, "CallStaticFloatMethod", JNI_CallFloat)                                                            \
    ZZ_JNI_ROW(ROW, "CallStaticDoubleMethod", JNI_CallDouble)                                                          \
    ZZ_JNI_ROW(ROW, "CallStaticLongMethod", JNI_CallLong)                                                              \
    ZZ_JNI_ROW(ROW, "CallStaticVoidMethod", JNI_CallVoid)                                                              \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToBooleanArray", JNI_ToArray)                                                       \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToByteArray", JNI_ToArray)                                                          \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToCharArray", JNI_ToArray)                                                          \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToShortArray", JNI_ToArray)                                                         \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToIntArray", JNI_ToArray)                                                           \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToLongArray", JNI_ToArray)                                                          \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToFloatArray", JNI_ToArray)                                                         \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToDoubleArray", JNI_ToArray)                                                        \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_ToObjectArray", JNI_ToObjectArray)                                                  \
    ZZ_JNI_ROW(ROW, "FromBooleanArray", JNI_FromArray)                                                                 \
    ZZ_JNI_ROW(ROW, "FromByteArray", JNI_FromArray)                                                                    \
    ZZ_JNI_ROW(ROW, "FromCharArray", JNI_FromArray)                                                                    \
    ZZ_JNI_ROW(ROW, "FromShortArray", JNI_FromArray)                                                                   \
    ZZ_JNI_ROW(ROW, "FromIntArray", JNI_FromArray)                                                                     \
    ZZ_JNI_ROW(ROW, "FromLongArray", JNI_FromArray)                                                                    \
    ZZ_JNI_ROW(ROW, "FromFloatArray", JNI_FromArray)                                                                   \
    ZZ_JNI_ROW(ROW, "FromDoubleArray", JNI_FromArray)                                                                  \
    ZZ_JNI_ROW(ROW, "GetArrayLength", JNI_GetArrayLength)                                                              \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_NewObjectArray", JNI_NewObjectArray)                                                \
    ZZ_JNI_ROW(ROW, "INTERNAL_CALL_GetObjectArrayElement", JNI_GetObjectArrayElement)                                  \
    ZZ_JNI_ROW(ROW, "SetObjectArrayElement", JNI_SetObjectArrayElement)                                                \
    ROW("ZazavEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy", JNIHelper_CreateJavaProxy)

// Stands outside the unnamed namespace so that other source files can link to the accessor, while
// the stubs stay private and are reached through the table. The row count comes from the array
// size, so adding a row needs no other change here.
ZZ_DEFINE_BINDING_TABLE(GetAndroidJNIBindings, ZZ_ANDROIDJNI_BINDINGS)
