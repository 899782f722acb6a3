/*
 * Gathers the arguments of a managed call in a fixed-size record, runs the method and sorts out
 * its result or exception. Plain values are copied into the record's own slots, while references
 * and addresses are stored as given, and Invoke hands the resulting pointer array to
 * ScriptingMethodInvoke. The constructors finish by resetting the options or by looking up the
 * method, so arguments and logException are set afterwards. A raised exception is logged through
 * LogScriptingException unless logException is off, and the typed forms turn failure into false or
 * 0.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cassert>

#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"

// ---------------------------------------------------------------------------
// Arguments

// Callers never add a thirteenth argument: a debug build stops, a release
// build drops it rather than write past the record.
bool ScriptingArguments::HasRoom() const
{
    assert(m_Count < kMaxArguments && "a managed call takes at most twelve arguments");
    return m_Count < kMaxArguments;
}

// Reserves the next slot and returns it for the caller to fill, or null when the record is full,
// which is why the Add methods test the pointer.
ScriptingArguments::Value* ScriptingArguments::NextValue(int32_t kind)
{
    if (!HasRoom())
        return nullptr;
    Value* v = &m_Values[m_Count];
    // Clears the full eight bytes first, so a narrower write such as a one-byte boolean leaves
    // nothing of an earlier value behind.
    v->int64 = 0;
    m_Arguments[m_Count] = v;
    m_Kinds[m_Count] = kind;
    ++m_Count;
    return v;
}

// Stores the pointer itself without copying what it points to, so structs and out targets must
// stay alive until the call has returned.
void ScriptingArguments::Append(int32_t kind, void* argument)
{
    if (!HasRoom())
        return;
    m_Arguments[m_Count] = argument;
    m_Kinds[m_Count] = kind;
    ++m_Count;
}

void ScriptingArguments::AddBoolean(bool value)
{
    if (Value* v = NextValue(kScriptingArgBoolean))
        v->boolean = value ? 1 : 0;
}
void ScriptingArguments::AddInt(int32_t value)
{
    if (Value* v = NextValue(kScriptingArgInt))
        v->int32 = value;
}
void ScriptingArguments::AddFloat(float value)
{
    if (Value* v = NextValue(kScriptingArgFloat))
        v->float32 = value;
}
ScriptingStringPtr ScriptingArguments::AddString(const char* utf8)
{
    ScriptingStringPtr s = ScriptingStringNew(utf8);
    Append(kScriptingArgString, s);
    return s;
}
void ScriptingArguments::AddString(ScriptingStringPtr string)
{
    Append(kScriptingArgString, string);
}
void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    Append(kScriptingArgObject, object);
}
void ScriptingArguments::AddStruct(void* value)
{
    Append(kScriptingArgStruct, value);
}
void ScriptingArguments::AddArray(ScriptingArrayPtr array)
{
    Append(kScriptingArgArray, array);
}
void ScriptingArguments::AddEnum(int32_t value)
{
    if (Value* v = NextValue(kScriptingArgEnum))
        v->int32 = value;
}
void ScriptingArguments::AddInt64(int64_t value)
{
    if (Value* v = NextValue(kScriptingArgInt64))
        v->int64 = value;
}
// The method receives the address of the slot holding the pointer, whereas AddStruct passes the
// given pointer on directly.
void ScriptingArguments::AddIntPtr(void* value)
{
    if (Value* v = NextValue(kScriptingArgIntPtr))
        v->pointer = value;
}
void ScriptingArguments::AddOutArgument(void* address)
{
    Append(kScriptingArgOut, address);
}

// ---------------------------------------------------------------------------
// Invocation

void ScriptingInvocation::Reset()
{
    // The method and target stay as they are: constructors set them before calling Reset, and
    // Invoke still needs them.
    Clear();
    objectInstanceIDContextForException = 0;
    logException = true;
}

ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr m) : method(m)
{
    Reset();
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr m) : method(m), object(target)
{
    Reset();
}

ScriptingInvocation::ScriptingInvocation(void* targetValue, ScriptingMethodPtr m) : method(m), objectValue(targetValue)
{
    Reset();
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, const char* methodName) : object(target)
{
    Reset();
    method = FindMethodInClassOrBases(ScriptingObjectGetClass(target), methodName, 0);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    Reset();
    method = FindMethodInClassOrBases(klass, methodName, 0);
}

ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    Reset();
    ScriptingClassPtr klass = GetScriptingClassByName(assembly, nameSpace, className);
    // An unknown class leaves method null, which Invoke turns into a null result without an
    // exception.
    method = klass != nullptr ? FindMethodInClassOrBases(klass, methodName, 0) : nullptr;
}

// Drops surplus trailing arguments and returns the expected count. Three added for a one-parameter
// method become one; one added for two parameters stays one, and the returned 2 shows the
// shortfall.
int ScriptingInvocation::AdjustArgumentCount()
{
    int expected = ScriptingMethodGetArgumentCount(method);
    if (m_Count > expected)
        m_Count = expected;
    return expected;
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr local = nullptr;
    ScriptingObjectPtr* out = exception != nullptr ? exception : &local;
    *out = nullptr;
    if (method == nullptr)
        return nullptr;
    // A managed target wins over a raw value address; with neither set the target is null, as a
    // static method needs.
    void* target = object != nullptr ? static_cast<void*>(object) : objectValue;
    // The argument count is not passed along, so the caller must have added as many arguments as
    // the method takes.
    ScriptingObjectPtr result = ScriptingMethodInvoke(method, target, m_Arguments, out);
    if (*out == nullptr)
        return result;
    // Logging does not consume the exception: a caller that passed a pointer still receives it.
    if (logException)
        LogScriptingException(*out, objectInstanceIDContextForException, nullptr);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::InvokeIfArgumentCountMatches(ScriptingObjectPtr* exception)
{
    // Cleared before the count test, so a mismatch, which runs nothing, does not leave an old
    // exception in the caller's variable.
    if (exception != nullptr)
        *exception = nullptr;
    if (m_Count != ScriptingMethodGetArgumentCount(method))
        return nullptr;
    return Invoke(exception);
}

bool ScriptingInvocation::InvokeBool(ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr local = nullptr;
    // A local stands in when the caller passes null, so a raise is still noticed here before the
    // result is unboxed.
    ScriptingObjectPtr* out = exception != nullptr ? exception : &local;
    ScriptingObjectPtr result = Invoke(out);
    if (*out != nullptr || result == nullptr)
        return false;
    return *static_cast<const uint8_t*>(ScriptingUnbox(result)) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingObjectPtr* exception)
{
    ScriptingObjectPtr local = nullptr;
    ScriptingObjectPtr* out = exception != nullptr ? exception : &local;
    ScriptingObjectPtr result = Invoke(out);
    // A raise, a null result and a real 0 look alike to the caller; passing an exception pointer
    // tells the first apart.
    if (*out != nullptr || result == nullptr)
        return 0;
    int32_t value;
    // Reads four bytes without checking the boxed type, so the method must return a 32-bit value.
    __builtin_memcpy(&value, ScriptingUnbox(result), sizeof value);
    return value;
}
