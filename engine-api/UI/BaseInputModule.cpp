#include "engine-api/UI/BaseInputModule.h"

#include "engine-api/GameObject.h"
#include "engine-api/UI/EventSystem.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::EventSystems
{
bool BaseInputModule::ShouldActivateModule()
{
    return get_enabled() && get_gameObject()->get_activeInHierarchy();
}

void BaseInputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = GetComponent<EventSystem>();
    if (ZazavEngine::Object::op_Inequality(m_EventSystem, nullptr))
        m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable()
{
    if (ZazavEngine::Object::op_Inequality(m_EventSystem, nullptr))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

void RegisterBaseInputModule(script::ImageBuilder& image)
{
    using M = BaseInputModule;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    image.Class<M>("ZazavEngine.EventSystems", "BaseInputModule")
        .Parent<UIBehaviour>()
        .Abstract()
        .Field("m_EventSystem", &M::m_EventSystem, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("eventSystem", &M::get_eventSystem)
        .VirtualMethod("Process", &M::Process)
        .VirtualMethod("IsPointerOverGameObject", &M::IsPointerOverGameObject)
        .VirtualMethod("ShouldActivateModule", &M::ShouldActivateModule)
        .VirtualMethod("DeactivateModule", &M::DeactivateModule)
        .VirtualMethod("ActivateModule", &M::ActivateModule)
        .VirtualMethod("UpdateModule", &M::UpdateModule)
        .VirtualMethod("IsModuleSupported", &M::IsModuleSupported)
        .VirtualMethod("OnEnable", &M::OnEnable, kHook)
        .VirtualMethod("OnDisable", &M::OnDisable, kHook);
}
} // namespace ZazavEngine::EventSystems
