#pragma once
// The toolkit's helpers over a component type T: a named child with a new
// T, a T found or added, a widget child at the next free depth, the nearest
// T upwards and every loaded T. Kept apart from KiteTools.h so only their
// users pull in the engine's object headers.
#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "engine-api/Transform.h"
#include "ui-toolkit/KiteTools.h"

namespace zz::ui
{
namespace generic_detail
{
template <class T> std::string TypeNameOf()
{
    char* text = script::TypeGetName(script::ClassGetType(script::ClassOf<T>()));
    std::string name = text != nullptr ? text : "";
    std::free(text);
    return name;
}
} // namespace generic_detail

template <class T> std::string TypeLabel()
{
    return KiteTools::TypeLabel(generic_detail::TypeNameOf<T>());
}

template <class T> T* AddChild(ZazavEngine::GameObject* parent)
{
    ZazavEngine::GameObject* go = KiteTools::AddChild(parent);
    go->set_name(script::StringNew(TypeLabel<T>().c_str()));
    return go->AddComponent<T>();
}

template <class T> T* EnsureComponent(ZazavEngine::GameObject* go)
{
    T* found = go->GetComponent<T>();
    return ZazavEngine::Object::op_Implicit(found) ? found : go->AddComponent<T>();
}

template <class T> T* FindInParents(ZazavEngine::Transform* t)
{
    for (; ZazavEngine::Object::op_Implicit(t); t = t->get_parent())
        if (T* found = t->get_gameObject()->GetComponent<T>(); ZazavEngine::Object::op_Implicit(found))
            return found;
    return nullptr;
}

template <class T> T* FindInParents(ZazavEngine::GameObject* go)
{
    return ZazavEngine::Object::op_Implicit(go) ? FindInParents<T>(go->get_transform()) : nullptr;
}

// A widget child of width and height 100 at the object's next free depth.
template <class T> T* AddWidgetChild(ZazavEngine::GameObject* go)
{
    const int32_t depth = KiteTools::CalculateNextDepth(go);
    T* w = AddChild<T>(go);
    w->Construct(); // its buffers before the first setter
    w->set_width(100);
    w->set_height(100);
    w->set_depth(depth);
    w->get_gameObject()->set_layer(go->get_layer());
    return w;
}

template <class T> script::ArrayOf<T*> FindAllOfType()
{
    return ZazavEngine::Resources::FindObjectsOfTypeAll<T>();
}
} // namespace zz::ui
