/*
 * Allocates script-side game objects, has the engine create their native counterparts, and gathers
 * components into arrays. The New overloads pair allocation with the matching Construct; the three
 * array lookups differ only in the flags they hand to ComponentArray, which calls the engine and
 * checks the type of what comes back. The registration functions at the end describe the enum and
 * the class to the script runtime.
 */
#include "engine-api/GameObject.h"

#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
GameObject* GameObject::New(script::String* name)
{
    // Allocation alone makes no native object, so Construct has to run before the pointer is
    // handed out.
    GameObject* go = script::New<GameObject>();
    go->Construct(name);
    return go;
}

GameObject* GameObject::New()
{
    GameObject* go = script::New<GameObject>();
    go->Construct();
    return go;
}

GameObject* GameObject::New(script::String* name, script::ArrayOf<script::Object*> components)
{
    GameObject* go = script::New<GameObject>();
    go->Construct(name, components);
    return go;
}

void GameObject::Construct(script::String* name, script::ArrayOf<script::Object*> components)
{
    // Must come first, since the engine call in the loop adds components to the object made here.
    s_Internal_CreateGameObject(this, name);
    if (!components)
        script::RaiseNullReference(nullptr);
    for (int32_t i = 0; i < components.Length(); ++i)
        s_Internal_AddComponentWithType(this, components[i]);
}

script::ArrayOf<Component*> GameObject::ComponentArray(script::Object* type, bool recursive, bool includeInactive,
                                                       bool reverse)
{
    // The 0 asks for an array not typed by the search type, and the final nullptr passes no list,
    // so the answer arrives as the return value.
    script::Object* result =
        s_GetComponentsInternal(this, type, 0, recursive ? 1 : 0, includeInactive ? 1 : 0, reverse ? 1 : 0, nullptr);
    if (result == nullptr)
        return script::ArrayOf<Component*>();
    // Checked before the static_cast below, which would accept any object unverified.
    script::ObjectCastChecked(result, script::ClassGetArrayClass(script::ClassOf<Component>()));
    return script::ArrayOf<Component*>(static_cast<script::Array*>(result));
}

script::ArrayOf<Component*> GameObject::GetComponents(script::Object* type)
{
    return ComponentArray(type, false, true, false);
}

script::ArrayOf<Component*> GameObject::GetComponentsInChildren(script::Object* type, bool includeInactive)
{
    return ComponentArray(type, true, includeInactive, false);
}

script::ArrayOf<Component*> GameObject::GetComponentsInParent(script::Object* type, bool includeInactive)
{
    // Differs from the children lookup only in reverse = true, which turns the search towards the
    // ancestors.
    return ComponentArray(type, true, includeInactive, true);
}

void RegisterPrimitiveType(script::ImageBuilder& image)
{
    image.Enum<PrimitiveType>("ZazavEngine", "PrimitiveType");
}

void RegisterGameObject(script::ImageBuilder& image)
{
    using G = GameObject;
    // The casts pick one overload where a name has several, such as the System.Type form over the
    // template.
    image.Class<GameObject>("ZazavEngine", "GameObject")
        .Parent<Object>()
        .Sealed()
        .Constructor(static_cast<void (G::*)(script::String*)>(&G::Construct))
        .Method("CreatePrimitive", &G::CreatePrimitive)
        .Method("GetComponent", static_cast<Component* (G::*)(script::Object*)>(&G::GetComponent))
        .Method("GetComponentInParent", static_cast<Component* (G::*)(script::Object*)>(&G::GetComponentInParent))
        .Method("AddComponent", static_cast<Component* (G::*)(script::Object*)>(&G::AddComponent))
        .Method("get_transform", &G::get_transform)
        .Method("get_gameObject", &G::get_gameObject)
        .Method("get_layer", &G::get_layer)
        .Method("set_layer", &G::set_layer)
        .Method("SetActive", &G::SetActive)
        .Method("get_activeSelf", &G::get_activeSelf)
        .Method("get_activeInHierarchy", &G::get_activeInHierarchy)
        .Method("get_tag", &G::get_tag)
        .Method("set_tag", &G::set_tag)
        .Method("CompareTag", &G::CompareTag)
        .Method("FindGameObjectWithTag", &G::FindGameObjectWithTag)
        .Method("Find", &G::Find);
}
} // namespace ZazavEngine
