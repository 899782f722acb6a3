/*
 * Wraps engine calls on a scene entity in typed C++ methods. One macro list names each binding
 * with its signature, and the methods forward to the resulting slots, passing this where the call
 * concerns an instance and turning bool into 1 or 0 on the way in and back with != 0 on the way
 * out. The template forms derive the search type from T, call the same bindings and then view the
 * result as T. An object needs its Construct call before the rest, because that is what creates
 * the native side.
 */
#pragma once

// ZazavEngine.GameObject: a scene entity with its components. It holds
// nothing of its own; its constructors make the native game object, and the
// array lookups ask one binding with the flags of each.

#include "engine-api/Component.h"

namespace ZazavEngine
{
// A declaration is enough here because the header handles Transform by pointer only; code that
// uses its members needs Transform.h.
class Transform;

// Passed unchanged to CreatePrimitive.
enum class PrimitiveType : int32_t
{
    // The numbers are explicit because they cross the binding as they are: Cube reaches the engine
    // as 3. Reordering the names is harmless, renumbering them changes which shape is requested.
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

// clang-format off
#define ZZ_GAMEOBJECT_INTERNAL_CALLS(ICALL)                                                                            \
    ICALL(s_CreatePrimitive, "ZazavEngine.GameObject::CreatePrimitive(ZazavEngine.PrimitiveType)", GameObject*(PrimitiveType)) \
    ICALL(s_GetComponent, "ZazavEngine.GameObject::GetComponent(System.Type)", Component*(GameObject*, script::Object*)) \
    ICALL(s_GetComponentFastPath, "ZazavEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",          \
          script::Object*(GameObject*, script::Object*, void*))                                                        \
    ICALL(s_GetComponentFastPathByEngineType,                                                                          \
          "ZazavEngine.GameObject::GetComponentFastPathByEngineType(System.IntPtr,System.IntPtr)",                     \
          script::Object*(GameObject*, const void*, void*))                                                            \
    ICALL(s_GetComponentInChildren, "ZazavEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",     \
          Component*(GameObject*, script::Object*, int32_t))                                                           \
    ICALL(s_GetComponentInParent, "ZazavEngine.GameObject::GetComponentInParent(System.Type)",                        \
          Component*(GameObject*, script::Object*))                                                                    \
    ICALL(s_GetComponentsInternal,                                                                                     \
          "ZazavEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)", \
          script::Object*(GameObject*, script::Object*, int32_t, int32_t, int32_t, int32_t, script::Object*))          \
    ICALL(s_get_transform, "ZazavEngine.GameObject::get_transform()", Transform*(GameObject*))                        \
    ICALL(s_get_layer, "ZazavEngine.GameObject::get_layer()", int32_t(GameObject*))                                   \
    ICALL(s_set_layer, "ZazavEngine.GameObject::set_layer(System.Int32)", void(GameObject*, int32_t))                 \
    ICALL(s_SetActive, "ZazavEngine.GameObject::SetActive(System.Boolean)", void(GameObject*, int32_t))               \
    ICALL(s_get_activeSelf, "ZazavEngine.GameObject::get_activeSelf()", int32_t(GameObject*))                         \
    ICALL(s_get_activeInHierarchy, "ZazavEngine.GameObject::get_activeInHierarchy()", int32_t(GameObject*))           \
    ICALL(s_get_isStatic, "ZazavEngine.GameObject::get_isStatic()", int32_t(GameObject*))                             \
    ICALL(s_set_isStatic, "ZazavEngine.GameObject::set_isStatic(System.Boolean)", void(GameObject*, int32_t))         \
    ICALL(s_get_tag, "ZazavEngine.GameObject::get_tag()", script::String*(GameObject*))                               \
    ICALL(s_set_tag, "ZazavEngine.GameObject::set_tag(System.String)", void(GameObject*, script::String*))            \
    ICALL(s_CompareTag, "ZazavEngine.GameObject::CompareTag(System.String)", int32_t(GameObject*, script::String*))   \
    ICALL(s_FindGameObjectWithTag, "ZazavEngine.GameObject::FindGameObjectWithTag(System.String)",                    \
          GameObject*(script::String*))                                                                                \
    ICALL(s_SendMessage, "ZazavEngine.GameObject::SendMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)", \
          void(GameObject*, script::String*, script::Object*, SendMessageOptions))                                     \
    ICALL(s_Internal_AddComponentWithType, "ZazavEngine.GameObject::Internal_AddComponentWithType(System.Type)",      \
          Component*(GameObject*, script::Object*))                                                                    \
    ICALL(s_Internal_CreateGameObject, "ZazavEngine.GameObject::Internal_CreateGameObject(ZazavEngine.GameObject,System.String)", \
          void(GameObject*, script::String*))                                                                          \
    ICALL(s_Find, "ZazavEngine.GameObject::Find(System.String)", GameObject*(script::String*))
// clang-format on

class GameObject : public Object
{
public:
    // Applies the list above, so each ICALL row supplies the slot name used below, the signature
    // text of the engine function and its C++ type. The three must agree: a new parameter has to
    // be added to the text, to the type and to the forwarding method. Instance functions take the
    // GameObject first in the C++ type, though the text does not mention it.
    ZZ_INTERNAL_CALLS(ZZ_GAMEOBJECT_INTERNAL_CALLS)

    // The three constructors: each makes the native game object (a null name
    // takes the engine's default); the third then adds each type in order
    // (a null array raises the null-reference error after creation).
    static GameObject* New(script::String* name);
    static GameObject* New();
    static GameObject* New(script::String* name, script::ArrayOf<script::Object*> components);
    // Kept apart from New so that the registration can offer it as the script constructor, which
    // works on an object that already exists.
    void Construct(script::String* name) { s_Internal_CreateGameObject(this, name); }
    void Construct() { s_Internal_CreateGameObject(this, nullptr); }
    void Construct(script::String* name, script::ArrayOf<script::Object*> components);

    static GameObject* CreatePrimitive(PrimitiveType type) { return s_CreatePrimitive(type); }
    Component* GetComponent(script::Object* type) { return s_GetComponent(this, type); }
    // The component comes back through the pointer, not as a return value; the object the slot
    // returns is dropped. The pointer is expected to lie just past the place for the result, as in
    // the typed GetComponent, where it is the address of record.second and the answer is read from
    // record.result.
    void GetComponentFastPath(script::Object* type, void* oneFurtherThanResultValue)
    {
        s_GetComponentFastPath(this, type, oneFurtherThanResultValue);
    }
    Component* GetComponentInChildren(script::Object* type, bool includeInactive)
    {
        return s_GetComponentInChildren(this, type, includeInactive ? 1 : 0);
    }
    // Leaves inactive objects out unless the caller asks for them with the two-argument form.
    Component* GetComponentInChildren(script::Object* type) { return GetComponentInChildren(type, false); }
    Component* GetComponentInParent(script::Object* type) { return s_GetComponentInParent(this, type); }
    script::ArrayOf<Component*> GetComponents(script::Object* type);
    script::ArrayOf<Component*> GetComponentsInChildren(script::Object* type, bool includeInactive);
    script::ArrayOf<Component*> GetComponentsInParent(script::Object* type, bool includeInactive);
    // Hands back the component as the engine reports it, without the class check that the typed
    // form adds.
    Component* AddComponent(script::Object* componentType)
    {
        return s_Internal_AddComponentWithType(this, componentType);
    }
    // The flags: array typed by the search type, search the hierarchy,
    // include inactive, towards the ancestors; results a List or null.
    script::Object* GetComponentsInternal(script::Object* type, bool typedArray, bool recursive, bool includeInactive,
                                          bool reverse, script::Object* results)
    {
        // The four flags share one type, so a swapped pair would still compile; keep the order
        // typedArray, recursive, includeInactive, reverse. With results null the answer is the
        // returned object.
        return s_GetComponentsInternal(this, type, typedArray ? 1 : 0, recursive ? 1 : 0, includeInactive ? 1 : 0,
                                       reverse ? 1 : 0, results);
    }

    // Typed forms (see Component's).
    template <class T> T* GetComponent()
    {
        // Receives the answer in memory: the engine gets the address of second and the component
        // is then read from result, so the two fields must keep their relative position.
        engine_api::ComponentLookupResult record;
        const void* type = nullptr;
        // Get reports whether the engine type for T is already known. If not, ResolveComponentType
        // is asked with the System.Type of T, and it may still leave null, which the next test
        // handles.
        if (!engine_api::g_ComponentTypeOf<T>.Get(type))
            type = Component::ResolveComponentType(engine_api::g_ComponentTypeOf<T>, engine_api::TypeOfArgument<T>());
        // A known engine type goes straight to the lookup by pointer; otherwise the
        // slower-described route passes the System.Type object. Both write to the same record, so
        // the return below serves either branch.
        if (type != nullptr)
            s_GetComponentFastPathByEngineType(this, type, &record.second);
        else
            GetComponentFastPath(engine_api::TypeOfArgument<T>(), &record.second);
        // A plain reinterpretation without a class check: it relies on the lookup having searched
        // for T itself.
        return reinterpret_cast<T*>(record.result);
    }
    template <class T> T* GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    template <class T> T* GetComponentInChildren(bool includeInactive)
    {
        // The untyped lookup returns a Component*, so CastTo is what turns it into a T*. The
        // explicit type argument selects the non-template overload, so this does not call itself.
        return engine_api::CastTo<T>(GetComponentInChildren(engine_api::TypeOfArgument<T>(), includeInactive));
    }
    template <class T> T* GetComponentInParent()
    {
        return engine_api::CastTo<T>(GetComponentInParent(engine_api::TypeOfArgument<T>()));
    }
    template <class T> script::ArrayOf<T*> GetComponents()
    {
        // Read the flags in order: typed array, no hierarchy search, inactive included, not
        // reversed, no list. The typed array is what lets CheckedArrayOf treat the result as an
        // array of T.
        return engine_api::CheckedArrayOf<T>(
            GetComponentsInternal(engine_api::TypeOfArgument<T>(), true, false, true, false, nullptr));
    }
    // The one form whose array is not typed by the search type.
    template <class T> void GetComponents(script::Object* results)
    {
        // The returned object is ignored, since the components are meant to land in the caller's
        // list.
        GetComponentsInternal(engine_api::TypeOfArgument<T>(), false, false, true, false, results);
    }
    template <class T> script::ArrayOf<T*> GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template <class T> script::ArrayOf<T*> GetComponentsInChildren(bool includeInactive)
    {
        // Compared with GetComponents, recursive is now true and the inactive flag follows the
        // caller. For example, GetComponentsInChildren<T>() ends up here with true, true, false,
        // false.
        return engine_api::CheckedArrayOf<T>(
            GetComponentsInternal(engine_api::TypeOfArgument<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T> void GetComponentsInChildren(bool includeInactive, script::Object* results)
    {
        // Same search as the array form, but the list replaces the return value.
        GetComponentsInternal(engine_api::TypeOfArgument<T>(), true, true, includeInactive, false, results);
    }
    template <class T> script::ArrayOf<T*> GetComponentsInParent() { return GetComponentsInParent<T>(false); }
    template <class T> script::ArrayOf<T*> GetComponentsInParent(bool includeInactive)
    {
        // Identical to the children search except for the fourth flag: true sends the search up to
        // the ancestors instead of down.
        return engine_api::CheckedArrayOf<T>(
            GetComponentsInternal(engine_api::TypeOfArgument<T>(), true, true, includeInactive, true, nullptr));
    }
    template <class T> void GetComponentsInParent(bool includeInactive, script::Object* results)
    {
        // Fills the caller's list from the ancestor search and drops the return value.
        GetComponentsInternal(engine_api::TypeOfArgument<T>(), true, true, includeInactive, true, results);
    }
    // The new component when it is a T, else null.
    template <class T> T* AddComponent()
    {
        // The component has been added by the time the check below runs, so a null result from
        // that check does not undo the addition.
        Component* c = AddComponent(engine_api::TypeOfArgument<T>());
        // The pointer goes through script::Object, the common base, and is then narrowed to T; the
        // instance test beforehand is what makes that narrowing valid.
        return script::ObjectIsInstance(c, script::ClassOf<T>()) ? static_cast<T*>(static_cast<script::Object*>(c))
                                                                  : nullptr;
    }

    // Asks the engine on every call, as nothing is cached here; a caller in a tight loop may want
    // to keep the pointer.
    Transform* get_transform() { return s_get_transform(this); }
    // Answers from the object itself, with no engine call.
    GameObject* get_gameObject() { return this; }
    int32_t get_layer() { return s_get_layer(this); }
    void set_layer(int32_t value) { s_set_layer(this, value); }
    // Takes the flag as int32_t: true is sent as 1, false as 0.
    void SetActive(bool value) { s_SetActive(this, value ? 1 : 0); }
    // Any nonzero answer counts as true, so the code does not depend on the engine returning
    // exactly 1.
    bool get_activeSelf() { return s_get_activeSelf(this) != 0; }
    bool get_activeInHierarchy() { return s_get_activeInHierarchy(this) != 0; }
    bool get_isStatic() { return s_get_isStatic(this) != 0; }
    void set_isStatic(bool value) { s_set_isStatic(this, value ? 1 : 0); }
    script::String* get_tag() { return s_get_tag(this); }
    void set_tag(script::String* value) { s_set_tag(this, value); }
    // Compares inside the engine and returns only the outcome, so the tag is not fetched as a
    // script string as get_tag would do.
    bool CompareTag(script::String* tag) { return s_CompareTag(this, tag) != 0; }
    // Static, like Find: the search starts from no particular object, and the slot takes the text
    // alone.
    static GameObject* FindGameObjectWithTag(script::String* tag) { return s_FindGameObjectWithTag(tag); }
    static GameObject* Find(script::String* name) { return s_Find(name); }

    // The two shorter overloads end here, so this is the single place where a message crosses into
    // the engine.
    void SendMessage(script::String* methodName, script::Object* value, SendMessageOptions options)
    {
        s_SendMessage(this, methodName, value, options);
    }
    // Sends no value and asks for a receiver; pass other options through the next overload to
    // relax that.
    void SendMessage(script::String* methodName)
    {
        SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(script::String* methodName, SendMessageOptions options)
    {
        SendMessage(methodName, nullptr, options);
    }

    // The untyped array of GetComponentsInternal, null as null; any other
    // result that is no component array raises the invalid-cast error.
    script::ArrayOf<Component*> ComponentArray(script::Object* type, bool recursive, bool includeInactive,
                                               bool reverse);
};

void RegisterPrimitiveType(script::ImageBuilder& image);
void RegisterGameObject(script::ImageBuilder& image);
} // namespace ZazavEngine
