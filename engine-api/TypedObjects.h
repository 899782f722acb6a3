#pragma once

// The typed forms' shared steps: the runtime type object of a type argument,
// the cast to it (null passes; anything else that is not a T raises the
// runtime's "Unable to cast object of type 'A' to type 'B'."), and the
// conversion of an object array into a new array of T.

#include <atomic>
#include <cstdint>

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

// GetComponent<T>'s engine type of T, asked for once per build of the
// engine's type tables: while their stamp still reads what it read at the
// lookup, the query goes by the kept type (null: T has none, and the query
// takes the System.Type path). The record the lookup fills is `resolved`.
struct ComponentTypeCache
{
    struct Resolved
    {
        const void* engineType = nullptr;
        uint64_t stamp = 0;
        const void* stampWord = nullptr; // a std::atomic<uint64_t> of the engine's
    };

    // True with the kept type while the tables stand.
    bool Get(const void*& type) const
    {
        const auto* word = stampWord.load(std::memory_order_acquire);
        if (word == nullptr)
            return false;
        uint64_t kept = stamp.load(std::memory_order_acquire);
        if (kept == 0 || kept != word->load(std::memory_order_acquire))
            return false;
        type = engineType.load(std::memory_order_relaxed);
        return true;
    }
    // Keeps a fresh lookup (a stamp of 0 means no tables: nothing is kept)
    // and answers its type.
    const void* Keep(const Resolved& r)
    {
        if (r.stamp != 0 && r.stampWord != nullptr)
        {
            stamp.store(0, std::memory_order_relaxed);
            engineType.store(r.engineType, std::memory_order_relaxed);
            stamp.store(r.stamp, std::memory_order_release);
            stampWord.store(static_cast<const std::atomic<uint64_t>*>(r.stampWord), std::memory_order_release);
        }
        return r.engineType;
    }

    std::atomic<const void*> engineType{nullptr};
    std::atomic<uint64_t> stamp{0};
    std::atomic<const std::atomic<uint64_t>*> stampWord{nullptr};
};

template <class T> inline ComponentTypeCache g_ComponentTypeOf;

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
