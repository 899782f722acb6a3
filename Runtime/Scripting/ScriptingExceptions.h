#pragma once

// Scripting exceptions raised into managed code, with the small
// services that lie with them: the cached native pointer of managed engine
// objects, null checks, typed access to managed arrays of 8-byte elements,
// attaching foreign threads, and the class and field tests of the
// script-field serializer.
//
// Raising never returns: the exception unwinds from the native frame straight
// back into managed code, running the destructors of the frames in between.
// Messages are formatted (printf rules) into a 5120-byte buffer; longer text
// is cut at the last whole UTF-8 character within 5119 bytes.

#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

#define ZZ_SCRIPTING_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

enum : size_t
{
    kScriptingExceptionMessageBufferSize = 5120,
};

// ---------------------------------------------------------------------------
// Raising

// The named class of the core library.
[[noreturn]] void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
    ZZ_SCRIPTING_PRINTF(3, 4);
[[noreturn]] void RaiseManagedExceptionV(const char* nameSpace, const char* className, const char* format,
                                         va_list args);
// ZazavEngine.ZazavException of the scripting manager's first image.
[[noreturn]] void RaiseZazavException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
[[noreturn]] void RaiseArgumentException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
[[noreturn]] void RaiseIndexOutOfRangeException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) ZZ_SCRIPTING_PRINTF(1, 2);
// System.NullReferenceException with an empty message; the object is unused.
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr object);
// System.ArgumentNullException with the parameter's name.
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);

// The message exactly as the raisers format it (the cut included); for tests
// and for callers that log instead of raising. Returns the byte count.
size_t FormatScriptingExceptionMessage(char (&buffer)[kScriptingExceptionMessageBufferSize], const char* format,
                                       va_list args);

// ---------------------------------------------------------------------------
// Checks: the argument, or NullReferenceException "(null)".

template <class T> inline T* RequireNotNull(T* reference)
{
    if (__builtin_expect(reference == nullptr, 0))
        RaiseNullReferenceException("(null)");
    return reference;
}
// The integer form: 0 stands for null.
template <class I>
requires std::is_integral_v<I>
inline I RequireNotNull(I value)
{
    if (__builtin_expect(value == I(0), 0))
        RaiseNullReferenceException("(null)");
    return value;
}

// ---------------------------------------------------------------------------
// The cached native pointer: the first instance field of a managed engine
// object (and of a native-backed managed object, its record's address).

inline void* ScriptingObjectGetCachedPtr(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    void* p;
    std::memcpy(&p, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof p);
    return p;
}
inline void ScriptingObjectSetCachedPtr(ScriptingObjectPtr object, void* native)
{
    std::memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &native, sizeof native);
}

// ---------------------------------------------------------------------------
// Managed arrays of 8-byte elements (references, pointers).
//
// The plain forms check no bound: they are only for loops that a
// binding bounds itself by the array's length (asserted in debug builds).
// An index that comes from managed code goes through the Checked forms, which
// raise IndexOutOfRangeException "Index was outside the bounds of the array."
// (a null array raises NullReferenceException "(null)").

ScriptingObjectPtr ScriptingArrayGetElement(ScriptingArrayPtr array, int32_t index);
void ScriptingArraySetElement(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value);
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, int32_t index);
ScriptingObjectPtr ScriptingArrayGetElementChecked(ScriptingArrayPtr array, int32_t index);
void ScriptingArraySetElementChecked(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value);
void* ScriptingArrayElementPtrChecked(ScriptingArrayPtr array, int32_t index);

// ---------------------------------------------------------------------------
// Foreign threads: at most four at a time, each counted.

// The runtime thread of the caller, attaching it on its first call; null when
// four other threads hold the slots (the caller must not run managed code).
ScriptingThreadPtr AttachCurrentThread();
// Undoes one attach; the last one detaches the thread. False without a slot.
bool DetachCurrentThread();

// ---------------------------------------------------------------------------
// Tests of the script-field serializer and the engine's JSON transfer.

// Named "List`1" and of the core library's image.
bool IsGenericList(ScriptingClassPtr klass);
// A generic list's backing array (its second field as the runtime lists them);
// null for any other class.
ScriptingFieldPtr GetGenericListStorageField(ScriptingClassPtr klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'"; the caller logs it.
CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field);
// The low four bits of the field flags are 6 (public, ECMA-335).
inline bool IsPublicField(uint32_t fieldFlags)
{
    return (fieldFlags & 0xF) == 6;
}

// The three no-op hooks: at player start-up and around the creation of a
// behaviour's instance they return their argument; the third, used by two
// bindings, returns null.
inline ScriptingObjectPtr ScriptingPlayerStartupHook(ScriptingObjectPtr value)
{
    return value;
}
inline ScriptingObjectPtr ScriptingInstanceCreationHook(ScriptingObjectPtr value)
{
    return value;
}
inline ScriptingObjectPtr ScriptingNullHook(ScriptingObjectPtr)
{
    return nullptr;
}
