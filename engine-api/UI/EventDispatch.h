#pragma once

// ZazavEngine.EventSystems.EventDispatch: finds the handler components of a
// kind on a game object (or up its parents) and calls them. A handler's
// exception is logged and the next handler still runs. Warm dispatch
// allocates nothing: every list comes from a pool and goes back emptied.

#include <cstdint>

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "engine-api/UI/EventHandlers.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/PointerEventData.h"

namespace ZazavEngine::EventSystems
{
template <class H> using HandlerFunction = void (*)(H* handler, BaseEventData* eventData);

class EventDispatch
{
public:
    using HandlerList = script::List<Component*>;

    // The handler function of each row: the data checked for the row's
    // class, then the row's operation.
#define ZZ_UI_DISPATCH_FUNCTION(Interface, Operation, Data, Dispatch)                                                  \
    static void Dispatch(Interface* handler, BaseEventData* eventData)                                                 \
    {                                                                                                                  \
        handler->Operation(ValidateEventData<Data>(eventData));                                                        \
    }
    ZZ_UI_EVENT_HANDLERS(ZZ_UI_DISPATCH_FUNCTION)
#undef ZZ_UI_DISPATCH_FUNCTION

    // The same object as a T; an argument error when it is not one.
    template <class T> static T* ValidateEventData(BaseEventData* data)
    {
        if (data == nullptr)
            script::RaiseNullReference(nullptr);
        if (!script::ObjectIsInstance(data, script::ClassOf<T>()))
            RaiseWrongEventData(data, script::ClassOf<T>());
        return static_cast<T*>(data);
    }

    // Implements H and, for a behaviour, is active and enabled.
    template <class H> static bool IsEligibleHandler(Component* component)
    {
        if (dynamic_cast<H*>(component) == nullptr)
            return false;
        if (auto* behaviour = dynamic_cast<Behaviour*>(component))
            return behaviour->get_isActiveAndEnabled();
        return true;
    }

    // Appends the object's eligible H handlers, in component order.
    template <class H> static void CollectHandlers(GameObject* go, HandlerList* results)
    {
        if (results == nullptr)
            script::RaiseArgumentNull("results");
        if (Object::op_Equality(go, nullptr) || !go->get_activeInHierarchy())
            return;
        HandlerList* components = UI::ListPool<Component*>::Get();
        go->GetComponents<Component>(components);
        const int32_t n = components->get_Count();
        for (int32_t i = 0; i < n; ++i)
        {
            Component* c = components->get_Item(i);
            if (IsEligibleHandler<H>(c))
                results->Add(c);
        }
        UI::ListPool<Component*>::Release(components);
    }

    // Runs the function on every eligible H handler of the target; true when
    // there was at least one, whether or not it succeeded.
    template <class H> static bool Execute(GameObject* target, BaseEventData* eventData, HandlerFunction<H> functor)
    {
        HandlerList* handlers = HandlerListPool()->Get();
        CollectHandlers<H>(target, handlers);
        const int32_t n = handlers->get_Count();
        for (int32_t i = 0; i < n; ++i)
        {
            H* handler = dynamic_cast<H*>(handlers->get_Item(i));
            try
            {
                functor(handler, eventData);
            }
            catch (const script::ManagedException& e)
            {
                Debug::LogException(static_cast<script::Exception*>(e.object));
            }
        }
        HandlerListPool()->Release(handlers);
        return n > 0;
    }

    // Execute on the root and then each ancestor, stopping at the first that
    // had a handler; that object, or none. Each walk takes its own chain
    // list, so a handler may start another walk.
    template <class H>
    static GameObject* ExecuteUpHierarchy(GameObject* root, BaseEventData* eventData, HandlerFunction<H> functor)
    {
        script::List<Transform*>* chain = UI::ListPool<Transform*>::Get();
        CollectParentChain(root, chain);
        GameObject* found = nullptr;
        const int32_t n = chain->get_Count();
        for (int32_t i = 0; i < n && found == nullptr; ++i)
        {
            GameObject* go = chain->get_Item(i)->get_gameObject();
            if (Execute<H>(go, eventData, functor))
                found = go;
        }
        UI::ListPool<Transform*>::Release(chain);
        return found;
    }

    template <class H> static bool CanHandle(GameObject* go)
    {
        HandlerList* handlers = HandlerListPool()->Get();
        CollectHandlers<H>(go, handlers);
        const bool any = handlers->get_Count() > 0;
        HandlerListPool()->Release(handlers);
        return any;
    }

    // The root or its nearest ancestor that has an H handler; none else.
    template <class H> static GameObject* FindHandlerObject(GameObject* root)
    {
        if (Object::op_Equality(root, nullptr))
            return nullptr;
        for (Transform* t = root->get_transform(); Object::op_Inequality(t, nullptr); t = t->get_parent())
        {
            GameObject* go = t->get_gameObject();
            if (CanHandle<H>(go))
                return go;
        }
        return nullptr;
    }

    // Empties the list, then the root's transform and its ancestors', nearest first.
    static void CollectParentChain(GameObject* root, script::List<Transform*>* chain);
    static UI::ObjectPool<HandlerList*>* HandlerListPool();

private:
    [[noreturn]] static void RaiseWrongEventData(BaseEventData* data, script::Class* expected);
};

void RegisterEventDispatch(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
