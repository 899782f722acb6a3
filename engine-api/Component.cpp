/*
 * Implements the component calls that its game object answers, namely the lookups by type and the
 * tag, and registers the class and the message options. Each forwarding method starts with
 * RequireGameObject, so one check covers them all.
 */
#include "engine-api/Component.h"

#include "engine-api/GameObject.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Asks the binding on each call and caches nothing. Callers use the result without a test, so null
// must never be returned from here.
GameObject* Component::RequireGameObject()
{
    GameObject* go = get_gameObject();
    if (go == nullptr)
        script::RaiseNullReference(nullptr);
    return go;
}

Component* Component::GetComponent(script::Object* type)
{
    return RequireGameObject()->GetComponent(type);
}

Component* Component::GetComponentInChildren(script::Object* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentInChildren(type, includeInactive);
}

script::ArrayOf<Component*> Component::GetComponentsInChildren(script::Object* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentsInChildren(type, includeInactive);
}

Component* Component::GetComponentInParent(script::Object* type)
{
    return RequireGameObject()->GetComponentInParent(type);
}

script::ArrayOf<Component*> Component::GetComponentsInParent(script::Object* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentsInParent(type, includeInactive);
}

script::ArrayOf<Component*> Component::GetComponents(script::Object* type)
{
    return RequireGameObject()->GetComponents(type);
}

// The four flags are neighbouring bools, so swapping two still compiles; the typed lookups in the
// header depend on this exact order.
script::Object* Component::GameObjectComponents(script::Object* type, bool typedArray, bool recursive,
                                               bool includeInactive, bool reverse, script::Object* results)
{
    return RequireGameObject()->GetComponentsInternal(type, typedArray, recursive, includeInactive, reverse, results);
}

script::String* Component::get_tag()
{
    return RequireGameObject()->get_tag();
}

// The tag belongs to the game object, so setting it through one component changes what its other
// components read.
void Component::set_tag(script::String* value)
{
    RequireGameObject()->set_tag(value);
}

void RegisterSendMessageOptions(script::ImageBuilder& image)
{
    image.Enum<SendMessageOptions>("ZazavEngine", "SendMessageOptions");
}

// Of the class's methods, only the three tag ones are described here.
void RegisterComponent(script::ImageBuilder& image)
{
    using C = Component;
    image.Class<Component>("ZazavEngine", "Component")
        .Parent<Object>()
        .Method("CompareTag", &C::CompareTag)
        .Method("get_tag", &C::get_tag)
        .Method("set_tag", &C::set_tag);
}
} // namespace ZazavEngine
