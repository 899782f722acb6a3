#pragma once

// ZazavEngine.EventSystems.BaseInputModule: what every input module has in
// common as the event system sees it: the per-frame tick, the choice hooks
// and the processing step.

#include <cstdint>

#include "engine-api/UI/EventData.h"
#include "engine-api/UI/RaycastResult.h"
#include "engine-api/UI/UIBehaviour.h"
#include "platform/scriptruntime/ScriptList.h"

namespace ZazavEngine::EventSystems
{
class BaseInput;
class EventSystem;
class PointerEventData;

class BaseInputModule : public UIBehaviour
{
public:
    script::List<RaycastResult>* m_RaycastResultCache = nullptr; // scratch for RaycastAll, made by the pointer module
    AxisEventData* m_AxisEventData = nullptr;
    EventSystem* m_EventSystem = nullptr; // the one on this object, looked up on enable
    BaseEventData* m_BaseEventData = nullptr;
    BaseInput* m_InputOverride = nullptr;
    BaseInput* m_DefaultInput = nullptr;

    // The override when set; else the first plain BaseInput of this object
    // (never a subclass), one added when there is none.
    BaseInput* get_input();
    BaseInput* get_inputOverride() const { return m_InputOverride; }
    void set_inputOverride(BaseInput* value) { m_InputOverride = value; }

    EventSystem* get_eventSystem() const { return m_EventSystem; }

    // Made on first use, reset before each.
    virtual AxisEventData* GetAxisEventData(float x, float y, float moveDeadZone);
    virtual BaseEventData* GetBaseEventData();
    // The first record whose object is still there; an empty record else.
    static RaycastResult FindFirstRaycast(script::List<RaycastResult>* candidates);
    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    // A vector exactly on the dead-zone radius is not dead; equal
    // magnitudes go vertical.
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    // The nearest transform the two objects' chains share, as its object.
    static GameObject* FindCommonRoot(GameObject* g1, GameObject* g2);
    // Exit to the old path below the common root, enter to the new one.
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);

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
