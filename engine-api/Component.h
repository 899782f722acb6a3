/*
 * Gives every component its lookups, tag and message calls as thin wrappers over internal calls.
 * Lookups by type object mostly go to the game object, while the typed GetComponent, the
 * list-filling GetComponents, CompareTag and the messages call a binding on the component
 * directly. The templates turn T into a type object, run the untyped lookup and convert the
 * answer. The one shared state is the cache of engine types, one for each T, which the first typed
 * GetComponent fills and later ones read.
 */
#pragma once

// ZazavEngine.Component: the base of every component on a game object. It
// holds nothing of its own; every component lookup is answered by its game
// object, and the short message overloads fill in value null and options 0.

#include "engine-api/Object.h"
#include "engine-api/TypedObjects.h"

namespace ZazavEngine
{
// Only pointers to these two are used here, so declarations are enough; Component.cpp includes
// GameObject.h because it calls its methods.
class GameObject;
class Transform;

// The message bindings' options; 0 is every short overload's default.
enum class SendMessageOptions : int32_t
{
    // The values cross to the bindings unchanged, so renumbering them would change what a call
    // asks for.
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// clang-format off
#define ZZ_COMPONENT_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_get_transform, "ZazavEngine.Component::get_transform()", Transform*(Component*))                           \
    ICALL(s_get_gameObject, "ZazavEngine.Component::get_gameObject()", GameObject*(Component*))                        \
    ICALL(s_GetComponentFastPath, "ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",            \
          script::Object*(Component*, script::Object*, void*))                                                         \
    ICALL(s_GetComponentFastPathByEngineType,                                                                          \
          "ZazavEngine.Component::GetComponentFastPathByEngineType(System.IntPtr,System.IntPtr)",                      \
          script::Object*(Component*, const void*, void*))                                                             \
    ICALL(s_Internal_ResolveComponentType, "ZazavEngine.Component::Internal_ResolveComponentType(System.Type,System.IntPtr)", \
          void(script::Object*, void*))                                                                                \
    ICALL(s_GetComponent, "ZazavEngine.Component::GetComponent(System.String)", Component*(Component*, script::String*)) \
    ICALL(s_GetComponentsForListInternal, "ZazavEngine.Component::GetComponentsForListInternal(System.Type,System.Object)", \
          void(Component*, script::Object*, script::Object*))                                                          \
    ICALL(s_CompareTag, "ZazavEngine.Component::CompareTag(System.String)", int32_t(Component*, script::String*))      \
    ICALL(s_SendMessageUpwards,                                                                                        \
          "ZazavEngine.Component::SendMessageUpwards(System.String,System.Object,ZazavEngine.SendMessageOptions)",    \
          void(Component*, script::String*, script::Object*, SendMessageOptions))                                      \
    ICALL(s_SendMessage, "ZazavEngine.Component::SendMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)", \
          void(Component*, script::String*, script::Object*, SendMessageOptions))                                      \
    ICALL(s_BroadcastMessage,                                                                                          \
          "ZazavEngine.Component::BroadcastMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)",      \
          void(Component*, script::String*, script::Object*, SendMessageOptions))
// clang-format on

class Component : public Object
{
public:
    // Each row of the table ties an s_ member to a script signature and a C++ function type, and
    // the two must agree in their parameters. The component comes first as the instance, except
    // for Internal_ResolveComponentType, which belongs to no component and takes only the type and
    // an output address.
    ZZ_INTERNAL_CALLS(ZZ_COMPONENT_INTERNAL_CALLS)

    Transform* get_transform() { return s_get_transform(this); }
    // May be null, which is why the forwarding methods use RequireGameObject instead.
    GameObject* get_gameObject() { return s_get_gameObject(this); }
    // The binding writes the found component (or null) into the slot that
    // ends at the address.
    void GetComponentFastPath(script::Object* type, void* oneFurtherThanResultValue)
    {
        s_GetComponentFastPath(this, type, oneFurtherThanResultValue);
    }
    // The lookup by name goes straight to the binding, so RequireGameObject's check does not run.
    Component* GetComponent(script::String* type) { return s_GetComponent(this, type); }
    // Each through the game object; a component without one raises the
    // null-reference error.
    Component* GetComponent(script::Object* type);
    Component* GetComponentInChildren(script::Object* type, bool includeInactive);
    // Short forms pass includeInactive as false. The single-component parent lookup below has no
    // such flag at all.
    Component* GetComponentInChildren(script::Object* type) { return GetComponentInChildren(type, false); }
    script::ArrayOf<Component*> GetComponentsInChildren(script::Object* type, bool includeInactive);
    script::ArrayOf<Component*> GetComponentsInChildren(script::Object* type)
    {
        return GetComponentsInChildren(type, false);
    }
    Component* GetComponentInParent(script::Object* type);
    script::ArrayOf<Component*> GetComponentsInParent(script::Object* type, bool includeInactive);
    script::ArrayOf<Component*> GetComponentsInParent(script::Object* type)
    {
        return GetComponentsInParent(type, false);
    }
    script::ArrayOf<Component*> GetComponents(script::Object* type);
    // results: a List of components, filled by the component's own binding.
    void GetComponents(script::Object* type, script::Object* results)
    {
        // Bypasses the game object, unlike the overload that returns an array, so
        // RequireGameObject does not raise its error here.
        s_GetComponentsForListInternal(this, type, results);
    }
    // Typed lookups. GetComponent<T> passes the address of the second word
    // of a zeroed two-word record; the binding stores its answer in the word
    // before that address, which is returned uncast. The other forms call the
    // untyped lookup and cast (or check the typed array) last.
    template <class T> T* GetComponent()
    {
        // The second word is there to supply an address just past the first. On a 64-bit build
        // with the record at 0x1000, the binding gets 0x1008 and writes its answer at 0x1000,
        // which is the result word.
        engine_api::ComponentLookupResult record;
        const void* type = nullptr;
        // The cache belongs to T, so the engine is asked on a miss and a hit skips that call. If
        // the type is still null afterwards, there is no engine type to search by and the lookup
        // falls back to the type object.
        if (!engine_api::g_ComponentTypeOf<T>.Get(type))
            type = ResolveComponentType(engine_api::g_ComponentTypeOf<T>, engine_api::TypeOfArgument<T>());
        if (type != nullptr)
            s_GetComponentFastPathByEngineType(this, type, &record.second);
        else
            GetComponentFastPath(engine_api::TypeOfArgument<T>(), &record.second);
        // The cast neither checks the class nor adjusts the pointer, so it is right only if the
        // binding answers with an instance of T whose address is also its T address.
        return reinterpret_cast<T*>(record.result);
    }
    // Asks the engine for the type's engine type and keeps the answer.
    static const void* ResolveComponentType(engine_api::ComponentTypeCache& cache, script::Object* type)
    {
        // The engine fills this local record through its address, and only then is it handed to
        // the cache. The caller goes on with what Keep returns, not with the record.
        engine_api::ComponentTypeCache::Resolved resolved;
        s_Internal_ResolveComponentType(type, &resolved);
        return cache.Keep(resolved);
    }
    template <class T> T* GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    template <class T> T* GetComponentInChildren(bool includeInactive)
    {
        // The untyped lookup returns a plain Component, so the cast to T comes last, on its
        // answer.
        return engine_api::CastTo<T>(GetComponentInChildren(engine_api::TypeOfArgument<T>(), includeInactive));
    }
    template <class T> T* GetComponentInParent()
    {
        return engine_api::CastTo<T>(GetComponentInParent(engine_api::TypeOfArgument<T>()));
    }
    template <class T> script::ArrayOf<T*> GetComponents()
    {
        // The flags read: typed array, not recursive, inactive included, not reversed. Inactive
        // ones are asked for here without a choice, whereas the child and parent forms leave that
        // to the caller and default to false.
        return engine_api::CheckedArrayOf<T>(
            GameObjectComponents(engine_api::TypeOfArgument<T>(), true, false, true, false, nullptr));
    }
    // results: a List of T, filled by the component's own binding.
    template <class T> void GetComponents(script::Object* results)
    {
        // Calls the component's binding and not GameObjectComponents, so this form does not go
        // through RequireGameObject.
        s_GetComponentsForListInternal(this, engine_api::TypeOfArgument<T>(), results);
    }
    template <class T> script::ArrayOf<T*> GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template <class T> script::ArrayOf<T*> GetComponentsInChildren(bool includeInactive)
    {
        // Recursive and not reversed selects the children. The parent lookup below differs only in
        // passing true for reverse.
        return engine_api::CheckedArrayOf<T>(
            GameObjectComponents(engine_api::TypeOfArgument<T>(), true, true, includeInactive, false, nullptr));
    }
    template <class T> void GetComponentsInChildren(bool includeInactive, script::Object* results)
    {
        // With a list given, the answer is delivered in it and the return value is dropped.
        GameObjectComponents(engine_api::TypeOfArgument<T>(), true, true, includeInactive, false, results);
    }
    template <class T> void GetComponentsInChildren(script::Object* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template <class T> script::ArrayOf<T*> GetComponentsInParent() { return GetComponentsInParent<T>(false); }
    template <class T> script::ArrayOf<T*> GetComponentsInParent(bool includeInactive)
    {
        // Recursive together with reverse makes the search go to the parents; with reverse false
        // this would be the child lookup.
        return engine_api::CheckedArrayOf<T>(
            GameObjectComponents(engine_api::TypeOfArgument<T>(), true, true, includeInactive, true, nullptr));
    }
    template <class T> void GetComponentsInParent(bool includeInactive, script::Object* results)
    {
        // The same flags as the array form, but the caller's list takes the place of the null.
        GameObjectComponents(engine_api::TypeOfArgument<T>(), true, true, includeInactive, true, results);
    }

    script::String* get_tag();
    void set_tag(script::String* value);
    // The binding answers with a 32-bit integer, and any nonzero value counts as a match. It works
    // on the component itself, so the tag string is not fetched first as it is with get_tag.
    bool CompareTag(script::String* tag) { return s_CompareTag(this, tag) != 0; }

    // The one upward form that calls the binding; the shorter ones end here, so a change to the
    // call is made in one place.
    void SendMessageUpwards(script::String* methodName, script::Object* value, SendMessageOptions options)
    {
        s_SendMessageUpwards(this, methodName, value, options);
    }
    void SendMessageUpwards(script::String* methodName, script::Object* value)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessageUpwards(script::String* methodName)
    {
        SendMessageUpwards(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    // The enum is scoped and does not convert to a pointer, so a SendMessageOptions argument picks
    // this overload. A literal nullptr picks the one that takes a value.
    void SendMessageUpwards(script::String* methodName, SendMessageOptions options)
    {
        SendMessageUpwards(methodName, nullptr, options);
    }
    void SendMessage(script::String* methodName, script::Object* value, SendMessageOptions options)
    {
        s_SendMessage(this, methodName, value, options);
    }
    // A null value is passed on as it is, so this call with nullptr equals the form with only a
    // name.
    void SendMessage(script::String* methodName, script::Object* value)
    {
        SendMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void SendMessage(script::String* methodName)
    {
        SendMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    // Sends no value; a caller that needs both a value and options has to use the three-argument
    // form.
    void SendMessage(script::String* methodName, SendMessageOptions options)
    {
        SendMessage(methodName, nullptr, options);
    }
    // Follows the same pattern as the other two message families: the full form calls the binding
    // and the rest fill in arguments.
    void BroadcastMessage(script::String* methodName, script::Object* value, SendMessageOptions options)
    {
        s_BroadcastMessage(this, methodName, value, options);
    }
    void BroadcastMessage(script::String* methodName, script::Object* value)
    {
        BroadcastMessage(methodName, value, SendMessageOptions::RequireReceiver);
    }
    void BroadcastMessage(script::String* methodName)
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions::RequireReceiver);
    }
    // Passing DontRequireReceiver here is the short way to leave out the value without falling
    // back to the default option.
    void BroadcastMessage(script::String* methodName, SendMessageOptions options)
    {
        BroadcastMessage(methodName, nullptr, options);
    }

private:
    // The game object, or the null-reference error.
    GameObject* RequireGameObject();
    // The game object's GetComponentsInternal with these flags.
    script::Object* GameObjectComponents(script::Object* type, bool typedArray, bool recursive, bool includeInactive,
                                         bool reverse, script::Object* results);
};

// RegisterComponent does not register this enum, so both registrars have to be called.
void RegisterSendMessageOptions(script::ImageBuilder& image);
void RegisterComponent(script::ImageBuilder& image);
} // namespace ZazavEngine
