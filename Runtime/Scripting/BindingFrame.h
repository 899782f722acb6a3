#pragma once

// The internal-call binding frame: what every binding of
// Runtime/Scripting/Bindings/ does around the engine operation it exposes.
//
// The frame of one binding, in this order unless the binding says otherwise:
//  1. string arguments are held unconverted in ManagedStringArg;
//  2. required references are tested with RequireNotNull ("(null)");
//  3. `this` and every engine-object argument go through
//     ManagedObjectToNative (null or destroyed: NullReferenceException with
//     an empty message);
//  4. the binding's own checks raise its own exception and text;
//  5. strings are converted, value types copied from their addresses;
//  6. the engine operation runs;
//  7. the result goes back: an engine object as its wrapper
//     (ScriptingWrapperOf), an engine string as a new managed string
//     (ScriptingStringFromEngine), a set of objects as a new array of
//     wrappers, a value type through the out address (every field written).
// No engine state changes before step 4 has passed. A bool arrives as a
// 32-bit integer (any non-zero value true) and goes back as 0 or 1.
//
// Bindings run on their managed caller's thread and take no lock of their
// own; only binding a new wrapper takes the object mutex.

#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

// The native object of a managed engine object: its cached pointer. A null
// reference or a null pointer (the engine object was destroyed) raises
// NullReferenceException with an empty message. No type test: the wrapper's
// managed class guarantees the native type.
template <class T> inline T* ManagedObjectToNative(ScriptingObjectPtr managed)
{
    void* native = ScriptingObjectGetCachedPtr(managed);
    if (__builtin_expect(native == nullptr, 0))
        RaiseNullExceptionObject(managed);
    return static_cast<T*>(static_cast<Object*>(native));
}

inline bool ScriptingBoolToNative(ScriptingBool value)
{
    return value != 0;
}
inline ScriptingBool ScriptingBoolFromNative(bool value)
{
    return value ? 1 : 0;
}

// The managed wrapper of an engine object: the cached one, read inline, else
// ScriptingWrapperFor; null for null or a type without a managed class.
inline ScriptingObjectPtr ScriptingWrapperOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (void* cached = object->GetManagedWrapper())
        return static_cast<ScriptingObjectPtr>(cached);
    return ScriptingWrapperFor(object);
}

// A new managed string from an engine string's UTF-8 bytes.
inline ScriptingStringPtr ScriptingStringFromEngine(const CoreString& text)
{
    return ScriptingStringNewLength(text.c_str(), text.size());
}

// A new managed array of elementClass, 8-byte elements, holding the wrappers
// of the objects in order.
ScriptingArrayPtr ScriptingArrayOfWrappers(ScriptingClassPtr elementClass, Object* const* objects, size_t count);

// The object is a MonoBehaviour or of a class derived from it: its type index
// lies in MonoBehaviour's range (false while no MonoBehaviour type is
// registered).
bool IsMonoBehaviourObject(const Object* object);

// The first entry of the module registration list: one empty callback on
// each of the module callback registry's arrays 1, 0 and 2, in that order.
void RegisterBindingFrameModuleCallbacks();
