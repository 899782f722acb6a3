/*
 * Holds the non-template part of event dispatch: the shared pool of handler lists, made on first
 * use, the walk that records an object's ancestors, and the error for mismatched event data.
 */
#include "engine-api/UI/EventDispatch.h"

#include <string>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
namespace
{
// Statics of the class: rooted, and cleared when the runtime stops.
UI::ObjectPool<EventDispatch::HandlerList*>* s_HandlerListPool = nullptr;
} // namespace

UI::ObjectPool<EventDispatch::HandlerList*>* EventDispatch::HandlerListPool()
{
    if (s_HandlerListPool == nullptr)
        s_HandlerListPool = UI::ObjectPool<HandlerList*>::New(nullptr, [](HandlerList* l) { l->Clear(); });
    return s_HandlerListPool;
}

void EventDispatch::CollectParentChain(GameObject* root, script::List<Transform*>* chain)
{
    // Cleared before the null test, so a null root gives an empty chain. ExecuteUpHierarchy takes
    // this snapshot before it runs a handler, so reparenting by a handler does not change the
    // path.
    chain->Clear();
    if (Object::op_Equality(root, nullptr))
        return;
    for (Transform* t = root->get_transform(); Object::op_Inequality(t, nullptr); t = t->get_parent())
        chain->Add(t);
}

void EventDispatch::RaiseWrongEventData(BaseEventData* data, script::Class* expected)
{
    // The data is not null here, as ValidateEventData has already raised for that case.
    script::Class* got = script::ObjectGetClass(data);
    const std::string message = std::string("Invalid type: ") + script::ClassGetName(got) +
                                " passed to event expecting " + script::ClassGetName(expected);
    script::RaiseArgument(message.c_str(), nullptr);
}

void RegisterEventDispatch(script::ImageBuilder& image)
{
    image.Class("ZazavEngine.EventSystems", "EventDispatch")
        .Static("s_HandlerListPool", &s_HandlerListPool, script::kFieldPrivate | script::kFieldStatic);
}
} // namespace ZazavEngine::EventSystems
