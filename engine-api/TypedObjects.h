#pragma once

// The typed forms' shared steps: the runtime type object of a type argument,
// the cast to it (null passes; anything else that is not a T raises the
// runtime's "Unable to cast object of type 'A' to type 'B'."), and the
// conversion of an object array into a new array of T.

#include "platform/scriptruntime/ScriptRegistration.h"

namespace engine_api
{
// GetComponent<T>'s record: the binding is handed the address of `second`
// and stores its answer in the word before it, `result`.
struct ComponentLookupResult
{
    void* result = nullptr;
    void* second = nullptr;
};

// System.Type of T, made once per class: asking for it allocates nothing after
// the first time.
template <class T> script::Object* TypeOfArgument()
{
    return script::ClassGetSystemType(script::ClassOf<T>());
}

template <class T> T* CastTo(script::Object* object)
{
    return static_cast<T*>(script::ObjectCastChecked(object, script::ClassOf<T>()));
}

// An array the engine already typed by T: checked, not copied.
template <class T> script::ArrayOf<T*> CheckedArrayOf(script::Object* array)
{
    if (array == nullptr)
        return script::ArrayOf<T*>();
    script::ObjectCastChecked(array, script::ClassGetArrayClass(script::ClassOf<T>()));
    return script::ArrayOf<T*>(static_cast<script::Array*>(array));
}

// Null for null; else a new T array, each element cast.
template <class T> script::ArrayOf<T*> ConvertObjects(script::Array* objects)
{
    if (objects == nullptr)
        return script::ArrayOf<T*>();
    int32_t n = objects->Length();
    auto result = script::ArrayOf<T*>::New(n);
    for (int32_t i = 0; i < n; ++i)
        result[i] = CastTo<T>(script::ArrayGetReference(objects, i));
    return result;
}
} // namespace engine_api
