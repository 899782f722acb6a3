#pragma once

// Helpers the layout components share: a pooled list of an object's
// components that goes back to the pool on every exit path (a component's
// exception included), the disabled-behaviour test of the rebuilder's and
// the utility's stripping, and the rect transform of a transform.

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/Object.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/ObjectPool.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine::UI::layout_internal
{
using ComponentList = script::List<Component*>;

class PooledComponents
{
public:
    // Every component of the object, in component order.
    explicit PooledComponents(Component* of) : m_List(ListPool<Component*>::Get()) { of->GetComponents<Component>(m_List); }
    ~PooledComponents() { ListPool<Component*>::Release(m_List); }
    PooledComponents(const PooledComponents&) = delete;
    PooledComponents& operator=(const PooledComponents&) = delete;

    int32_t Count() const { return m_List->get_Count(); }
    Component* At(int32_t i) const { return m_List->get_Item(i); }
    ComponentList* Get() const { return m_List; }

private:
    ComponentList* m_List;
};

// A behaviour that is not active and enabled; never any other component.
inline bool IsDisabledBehaviour(Component* c)
{
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    return behaviour != nullptr && !behaviour->get_isActiveAndEnabled();
}

// The transform as a live rect transform, else null.
inline RectTransform* AsRectTransform(Transform* t)
{
    if (Object::op_Equality(t, nullptr) || !script::ObjectIsInstance(t, script::ClassOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(t);
}

// Whether the object has a component of interface I; with enabledOnly,
// disabled behaviours do not count.
template <class I> bool HasComponent(Component* of, bool enabledOnly)
{
    PooledComponents components(of);
    for (int32_t i = 0; i < components.Count(); ++i)
    {
        Component* c = components.At(i);
        if (dynamic_cast<I*>(c) != nullptr && !(enabledOnly && IsDisabledBehaviour(c)))
            return true;
    }
    return false;
}
} // namespace ZazavEngine::UI::layout_internal
