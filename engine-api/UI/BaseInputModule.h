#pragma once

// ZazavEngine.EventSystems.BaseInputModule: what every input module has in
// common as the event system sees it: the per-frame tick, the choice hooks
// and the processing step.

#include <cstdint>

#include "engine-api/UI/UIBehaviour.h"

namespace ZazavEngine::EventSystems
{
class EventSystem;

class BaseInputModule : public UIBehaviour
{
public:
    EventSystem* m_EventSystem = nullptr; // the one on this object, looked up on enable

    EventSystem* get_eventSystem() const { return m_EventSystem; }

    virtual void Process() = 0;
    virtual bool IsPointerOverGameObject(int32_t pointerId) { return false; }
    virtual bool ShouldActivateModule();
    virtual void DeactivateModule() {}
    virtual void ActivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsModuleSupported() { return true; }

    void OnEnable() override;
    void OnDisable() override;
};

void RegisterBaseInputModule(script::ImageBuilder& image);
} // namespace ZazavEngine::EventSystems
