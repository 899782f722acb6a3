#pragma once

// ZazavEngine.Object: the managed base of every engine object (game objects,
// components, assets). Its first instance field, right after the object
// header, is the native pointer: the engine object's address, zero when the
// wrapper was never bound or its engine object is destroyed. A live engine
// object has one wrapper, so wrapper identity is engine-object identity.
//
// Engine equality: a destroyed object compares equal to null. In C++ a plain
// `o != nullptr` is a reference test that a destroyed object passes; game code
// asks `Object::op_Implicit(o)` or `op_Inequality(o, nullptr)`.

#include <cstdint>
#include <cstring>

#include "engine-api/InternalCallSlots.h"
#include "engine-api/TypedObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Object;
class Transform;
class ScriptableObject;
struct Vector3;
struct Quaternion;
enum class HideFlags : int32_t;

// clang-format off
#define ZZ_OBJECT_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_get_name, "ZazavEngine.Object::get_name()", script::String*(Object*))                                      \
    ICALL(s_set_name, "ZazavEngine.Object::set_name(System.String)", void(Object*, script::String*))                   \
    ICALL(s_get_hideFlags, "ZazavEngine.Object::get_hideFlags()", HideFlags(Object*))                                  \
    ICALL(s_set_hideFlags, "ZazavEngine.Object::set_hideFlags(ZazavEngine.HideFlags)", void(Object*, HideFlags))       \
    ICALL(s_ToString, "ZazavEngine.Object::ToString()", script::String*(Object*))                                      \
    ICALL(s_Destroy, "ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)", void(Object*, float))            \
    ICALL(s_DestroyImmediate, "ZazavEngine.Object::DestroyImmediate(ZazavEngine.Object,System.Boolean)",               \
          void(Object*, int32_t))                                                                                      \
    ICALL(s_DestroyObject, "ZazavEngine.Object::DestroyObject(ZazavEngine.Object,System.Single)", void(Object*, float)) \
    ICALL(s_DontDestroyOnLoad, "ZazavEngine.Object::DontDestroyOnLoad(ZazavEngine.Object)", void(Object*))             \
    ICALL(s_FindObjectsOfType, "ZazavEngine.Object::FindObjectsOfType(System.Type)",                                   \
          script::ArrayOf<Object*>(script::Object*))                                                                   \
    ICALL(s_FindSceneObjectsOfType, "ZazavEngine.Object::FindSceneObjectsOfType(System.Type)",                         \
          script::ArrayOf<Object*>(script::Object*))                                                                   \
    ICALL(s_FindObjectsOfTypeIncludingAssets, "ZazavEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)",     \
          script::ArrayOf<Object*>(script::Object*))                                                                   \
    ICALL(s_DoesObjectWithInstanceIDExist, "ZazavEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)",          \
          int32_t(int32_t))                                                                                            \
    ICALL(s_EnsureRunningOnMainThread, "ZazavEngine.Object::EnsureRunningOnMainThread()", void())                      \
    ICALL(s_GetOffsetOfInstanceIDInCPlusPlusObject, "ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()",    \
          int32_t())                                                                                                   \
    ICALL(s_Internal_CloneSingle, "ZazavEngine.Object::Internal_CloneSingle(ZazavEngine.Object)", Object*(Object*))    \
    ICALL(s_Internal_CloneSingleWithParent,                                                                            \
          "ZazavEngine.Object::Internal_CloneSingleWithParent(ZazavEngine.Object,ZazavEngine.Transform,System.Boolean)", \
          Object*(Object*, Transform*, int32_t))                                                                       \
    ICALL(s_INTERNAL_CALL_Internal_InstantiateSingle,                                                                  \
          "ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(ZazavEngine.Object,ZazavEngine.Vector3&,ZazavEngine.Quaternion&)", \
          Object*(Object*, Vector3*, Quaternion*))                                                                     \
    ICALL(s_INTERNAL_CALL_Internal_InstantiateSingleWithParent,                                                        \
          "ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(ZazavEngine.Object,ZazavEngine.Transform,ZazavEngine.Vector3&,ZazavEngine.Quaternion&)", \
          Object*(Object*, Transform*, Vector3*, Quaternion*))
// clang-format on

class Object : public script::Object
{
public:
    void* m_NativePtr = nullptr;

    // Byte offset of the instance id inside every native object; -1 until
    // the first GetInstanceID of a live object asks the engine.
    static inline int32_t OffsetOfInstanceIDInCPlusPlusObject = -1;

    ZZ_INTERNAL_CALLS(ZZ_OBJECT_INTERNAL_CALLS)

    // Engine equality: both null, the same wrapper, or null against a
    // destroyed object. Never calls the engine.
    static bool CompareEngineObjects(Object* a, Object* b)
    {
        if (a == nullptr)
            return b == nullptr || b->m_NativePtr == nullptr;
        if (b == nullptr)
            return a->m_NativePtr == nullptr;
        return a == b;
    }
    static bool op_Equality(Object* a, Object* b) { return CompareEngineObjects(a, b); }
    static bool op_Inequality(Object* a, Object* b) { return !CompareEngineObjects(a, b); }
    // The conversion to bool: not null and alive.
    static bool op_Implicit(Object* o) { return o != nullptr && o->m_NativePtr != nullptr; }

    bool Equals(script::Object* other) override;
    int32_t GetHashCode() override;
    script::String* ToString() override { return s_ToString(this); }
    // 0 for a destroyed object; otherwise the id inside the native object.
    // Only the first call asks the engine for its offset.
    int32_t GetInstanceID()
    {
        if (m_NativePtr == nullptr)
            return 0;
        int32_t offset = OffsetOfInstanceIDInCPlusPlusObject;
        if (__builtin_expect(offset == -1, 0))
            offset = FetchOffsetOfInstanceID();
        int32_t id;
        std::memcpy(&id, static_cast<const char*>(m_NativePtr) + offset, sizeof id);
        return id;
    }
    void* GetNativePtr() const { return m_NativePtr; }
    // NullReferenceException for a null reference.
    static bool HasNativeObject(Object* o);

    script::String* get_name() { return s_get_name(this); }
    void set_name(script::String* value) { s_set_name(this, value); }
    HideFlags get_hideFlags() { return s_get_hideFlags(this); }
    void set_hideFlags(HideFlags value) { s_set_hideFlags(this, value); }

    static void Destroy(Object* obj, float t) { s_Destroy(obj, t); }
    static void Destroy(Object* obj) { Destroy(obj, 0.0f); }
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets)
    {
        s_DestroyImmediate(obj, allowDestroyingAssets ? 1 : 0);
    }
    static void DestroyImmediate(Object* obj) { DestroyImmediate(obj, false); }
    static void DestroyObject(Object* obj, float t) { s_DestroyObject(obj, t); }
    static void DestroyObject(Object* obj) { DestroyObject(obj, 0.0f); }
    static void DontDestroyOnLoad(Object* target) { s_DontDestroyOnLoad(target); }

    // type: a System.Type object.
    static script::ArrayOf<Object*> FindObjectsOfType(script::Object* type) { return s_FindObjectsOfType(type); }
    static script::ArrayOf<Object*> FindSceneObjectsOfType(script::Object* type)
    {
        return s_FindSceneObjectsOfType(type);
    }
    static script::ArrayOf<Object*> FindObjectsOfTypeIncludingAssets(script::Object* type)
    {
        return s_FindObjectsOfTypeIncludingAssets(type);
    }
    // The first of FindObjectsOfType, or null.
    static Object* FindObjectOfType(script::Object* type);
    static bool DoesObjectWithInstanceIDExist(int32_t instanceID)
    {
        return s_DoesObjectWithInstanceIDExist(instanceID) != 0;
    }
    static void EnsureRunningOnMainThread() { s_EnsureRunningOnMainThread(); }

    static Object* Instantiate(Object* original);
    static Object* Instantiate(Object* original, const Vector3& position, const Quaternion& rotation);
    static Object* Instantiate(Object* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent);
    static Object* Instantiate(Object* original, Transform* parent);
    static Object* Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace);

    // Typed forms: the untyped operation, then the cast to T (or the array
    // conversion). The typed parent form keeps the world placement, unlike
    // the untyped Instantiate(original, parent).
    template <class T> static T* Instantiate(T* original) { return engine_api::CastTo<T>(Instantiate(static_cast<Object*>(original))); }
    template <class T> static T* Instantiate(T* original, Transform* parent)
    {
        return Instantiate<T>(original, parent, true);
    }
    template <class T> static T* Instantiate(T* original, Transform* parent, bool worldPositionStays)
    {
        return engine_api::CastTo<T>(Instantiate(static_cast<Object*>(original), parent, worldPositionStays));
    }
    template <class T> static T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation)
    {
        return engine_api::CastTo<T>(Instantiate(static_cast<Object*>(original), position, rotation));
    }
    template <class T>
    static T* Instantiate(T* original, const Vector3& position, const Quaternion& rotation, Transform* parent)
    {
        return engine_api::CastTo<T>(Instantiate(static_cast<Object*>(original), position, rotation, parent));
    }
    template <class T> static T* FindObjectOfType()
    {
        return engine_api::CastTo<T>(FindObjectOfType(engine_api::TypeOfArgument<T>()));
    }
    template <class T> static script::ArrayOf<T*> FindObjectsOfType()
    {
        return engine_api::ConvertObjects<T>(FindObjectsOfType(engine_api::TypeOfArgument<T>()).Get());
    }

    // ArgumentException with message when arg is a null reference (a plain
    // reference test: a destroyed object passes).
    static void CheckNullArgument(script::Object* arg, const char* message);

private:
    [[gnu::noinline]] static int32_t FetchOffsetOfInstanceID();
    static Object* Internal_CloneSingle(Object* data) { return s_Internal_CloneSingle(data); }
    static Object* Internal_CloneSingleWithParent(Object* data, Transform* parent, bool worldPositionStays)
    {
        return s_Internal_CloneSingleWithParent(data, parent, worldPositionStays ? 1 : 0);
    }
    static Object* Internal_InstantiateSingle(Object* data, const Vector3& pos, const Quaternion& rot);
    static Object* Internal_InstantiateSingleWithParent(Object* data, Transform* parent, const Vector3& pos,
                                                        const Quaternion& rot);
};

// The marshalled form of an engine object (and of a ScriptableObject) in a
// plain record: its native pointer alone; clean-up does nothing.
inline void* ObjectToNative(const Object* o)
{
    return o != nullptr ? o->m_NativePtr : nullptr;
}
inline void ObjectFromNative(void* native, Object& o)
{
    o.m_NativePtr = native;
}

void RegisterObject(script::ImageBuilder& image);
} // namespace ZazavEngine
