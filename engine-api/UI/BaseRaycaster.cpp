/*
 * Keeps the shared list of active raycasters and describes a raycaster as text. OnEnable and
 * OnDisable add a component to and take it from RaycasterManager, whose three methods work on one
 * list made on first use. The registration function at the end also brings in the raycast result
 * and pointer data classes.
 */
#include "engine-api/UI/BaseRaycaster.h"

#include <string>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/UI/EventText.h"
#include "engine-api/UI/PointerEventData.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
namespace
{
// A static of the manager's class: rooted, and cleared when the runtime stops.
script::List<BaseRaycaster*>* s_Raycasters = nullptr;
} // namespace

// Adding a raycaster twice keeps one entry at its first position, so a single RemoveRaycaster is
// enough to unlist it.
void RaycasterManager::AddRaycaster(BaseRaycaster* raycaster)
{
    script::List<BaseRaycaster*>* list = GetRaycasters();
    if (!list->Contains(raycaster))
        list->Add(raycaster);
}

void RaycasterManager::RemoveRaycaster(BaseRaycaster* raycaster)
{
    GetRaycasters()->Remove(raycaster);
}

// Hands out the live list, not a copy, so a caller that holds it sees later additions and
// removals. The null test also makes a new list once the static has been cleared.
script::List<BaseRaycaster*>* RaycasterManager::GetRaycasters()
{
    if (s_Raycasters == nullptr)
        s_Raycasters = script::List<BaseRaycaster*>::New();
    return s_Raycasters;
}

void BaseRaycaster::OnEnable()
{
    UIBehaviour::OnEnable();
    RaycasterManager::AddRaycaster(this);
}

// Mirrors OnEnable in reverse: the raycaster leaves the list before the base class handles the
// disabling.
void BaseRaycaster::OnDisable()
{
    RaycasterManager::RemoveRaycaster(this);
    UIBehaviour::OnDisable();
}

// The values come from virtual getters, so a derived raycaster's overrides show up here. One that
// overrides neither of the two order priorities prints -2147483648 for both.
script::String* BaseRaycaster::ToString()
{
    std::string text = "Name: " + event_text::Of(get_gameObject()) + "\n";
    text += "eventCamera: " + event_text::Of(get_eventCamera()) + "\n";
    text += "sortOrderPriority: " + std::to_string(get_sortOrderPriority()) + "\n";
    text += "renderOrderPriority: " + std::to_string(get_renderOrderPriority());
    return script::StringNew(text.c_str());
}

void RegisterBaseRaycaster(script::ImageBuilder& image)
{
    constexpr const char* kNs = "ZazavEngine.EventSystems";
    using B = BaseRaycaster;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // The raycaster, its records and the pointer data name each other: the
    // classes first, then the cast that takes the last two.
    script::ClassBuilder raycaster = image.Class<B>(kNs, "BaseRaycaster");
    RegisterRaycastResult(image);
    RegisterPointerEventData(image);
    raycaster.Parent<UIBehaviour>()
        .Abstract()
        .VirtualMethod("Raycast", &B::Raycast)
        .Property("eventCamera", &B::get_eventCamera)
        .Property("priority", &B::get_priority)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object* {
            return script::ObsoleteAttribute::New("Please use sortOrderPriority and renderOrderPriority");
        })
        .Property("sortOrderPriority", &B::get_sortOrderPriority)
        .Property("renderOrderPriority", &B::get_renderOrderPriority)
        .VirtualMethod("OnEnable", &B::OnEnable, kHook)
        .VirtualMethod("OnDisable", &B::OnDisable, kHook);
    image.Class(kNs, "RaycasterManager")
        .Static("s_Raycasters", &s_Raycasters, script::kFieldPrivate | script::kFieldStatic)
        .Method("AddRaycaster", &RaycasterManager::AddRaycaster, script::kMethodStatic)
        .Method("RemoveRaycaster", &RaycasterManager::RemoveRaycaster, script::kMethodStatic)
        .Method("GetRaycasters", &RaycasterManager::GetRaycasters, script::kMethodStatic);
}
} // namespace ZazavEngine::EventSystems
